// The headless backend's input script reader: any text is read or refused
// with a message, never a crash.
#include "fuzz/fuzz.h"
#include "platform/headless/headless.h"

// Loads the input as one headless script. The reset comes before each load so that inputs do not
// build on one another. The result and the message are both ignored, so a refusal is a normal
// outcome and only a crash stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeadlessReset();
  std::string error;
  HeadlessLoadScript(std::string(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "# a session\n"
      "at 0 move 100 100\n"
      "after 50 click 120 130 right\n"
      "at 200 key down lshift\n"
      "after 0 key down 0x1E repeat 3\n"
      "after 10 key up 0x1E\n"
      "after 10 key up lshift\n"
      "at 300 type Hello, map #1!\n"
      "at 400 syskey down ralt\n"
      "at 400 press f4\n"
      "at 500 dblclick 1 2 middle\n"
      "at 600 paint 0 0 640 480\n"
      "at 600 activate 0\n"
      "at 700 size 640 480\n"
      "at 800 screenshot /dev/null\n"
      "at 900 close\n"
      "at 1000 quit\n");
  // Twenty digits, more than a 64-bit integer can hold.
  seeds.push_back("at 99999999999999999999 move 1 2\n");
  seeds.push_back("after -1 key down 0x48 ext\nat 5 key down 0x48 ext repeat 999\n");
  seeds.push_back("at 0 type \"\"\nat 0 type\n");
}
