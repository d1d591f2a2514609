# cmake --install build --prefix ~/.local (or /usr): the programs go to bin/
# and the data tree the build drew beside them to share/gridsmith/, where
# the installed editor looks for it (its own folder holds no data tree).
include(GNUInstallDirs)

# Every executable target of the build, so that none of them is taken for
# data when the tree beside the programs is copied.
function(gs_all_executables dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subs})
    gs_all_executables(${s} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What a user runs. datagen only draws the demo tree at build time.
set(gs_installed_programs gridsmith gridsmith-render gridsmith-build troopgen armsgen cardgen
    spillpak mukpack rescomp fntmake)
foreach(p ${gs_installed_programs})
  if(TARGET ${p})
    install(TARGETS ${p} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

gs_all_executables(${CMAKE_SOURCE_DIR} gs_executables)
set(gs_exclude)
foreach(p ${gs_executables})
  list(APPEND gs_exclude PATTERN ${p} EXCLUDE)
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gridsmith
        ${gs_exclude})
