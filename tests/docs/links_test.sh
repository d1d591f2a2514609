#!/usr/bin/env bash
# Every relative link of README.md and docs/*.md must reach a file of the
# tree, and a link to a heading (#...) a heading that is there, so that a
# page moved or a heading renamed cannot leave a reader at a dead end.
#   links_test.sh SOURCE_DIR
# Pages another branch brings are listed in pending-pages: a link to one of
# them may point nowhere until it lands.
set -uo pipefail

# GitHub's anchor of a heading: lower case, punctuation dropped, blanks to "-".
slug() {
  printf '%s' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# Prints one line per broken link of the pages given (relative to root).
check() {
  local root=$1 pending=$2
  shift 2
  local page link target anchor file dir
  for page in "$@"; do
    dir=$(dirname "$page")
    # Links outside fenced code blocks: ](target)
    while IFS= read -r link; do
      case $link in
        http://* | https://* | mailto:*) continue ;;
      esac
      target=${link%%#*}
      anchor=
      [[ $link == *"#"* ]] && anchor=${link#*#}
      if [ -z "$target" ]; then
        file=$page
      else
        file=$(realpath -m --relative-to="$root" "$root/$dir/$target")
      fi
      if [ ! -e "$root/$file" ]; then
        grep -qxF "$file" "$pending" 2>/dev/null && continue
        echo "$page: link to $link: no file $file"
        continue
      fi
      if [ -n "$anchor" ]; then
        local slugs
        slugs=$(sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$root/$file" | while IFS= read -r h; do
          slug "$h"
          echo
        done)
        if ! grep -qxF -- "$anchor" <<<"$slugs"; then
          echo "$page: link to $link: no heading #$anchor in $file"
        fi
      fi
    done < <(awk '/^```/ { fence = !fence; next } !fence' "$root/$page" |
             grep -o '\]([^)]*)' | sed 's/^](//; s/)$//')
  done
}

# The rule itself, on made-up pages: what must pass and what must not.
self_test() {
  local t
  t=$(mktemp -d)
  mkdir -p "$t/docs"
  printf '# Top\n## Tools: a list (.MUK)\n## After\n' >"$t/docs/b.md"
  printf '%s\n' '[ok](docs/b.md) [ok](docs/b.md#tools-a-list-muk) [ok](https://x.org/y)' \
    '[ok](#readme) [ok](docs/later.md) [ok](docs/b.md#top)' '# README' '```' '[not a link](nowhere.md)' '```' \
    >"$t/README.md"
  printf '%s\n' '[bad](missing.md)' '[bad](b.md#no-such-heading)' '[ok](../README.md#readme)' \
    >"$t/docs/a.md"
  printf 'docs/later.md\n' >"$t/pending"
  local out
  out=$(cd "$t" && check "$t" "$t/pending" README.md docs/a.md docs/b.md)
  rm -rf "$t"
  local want="docs/a.md: link to missing.md: no file docs/missing.md
docs/a.md: link to b.md#no-such-heading: no heading #no-such-heading in docs/b.md"
  if [ "$out" != "$want" ]; then
    echo "the link rule is wrong on its own examples; it found:"
    echo "$out"
    return 1
  fi
}

root=${1:?usage: links_test.sh SOURCE_DIR}
self_test || exit 1
cd "$root" || exit 1
pages=(README.md)
for p in docs/*.md; do [ -e "$p" ] && pages+=("$p"); done
broken=$(check "$root" "$(dirname "$0")/pending-pages" "${pages[@]}")
if [ -n "$broken" ]; then
  echo "$broken"
  exit 1
fi
echo "${#pages[@]} pages, every link reaches its target"
