# Whole games on real terminal programs: a headless terminal emulator driven by Node.js (the
# npm packages that scripts/install-deps puts in tests/terminal), UTF-8 and code page 437,
# over scripts/serve and over rzdrop behind a raw relay; and Debian's telnet in tmux. A
# cross build, whose programs run under an emulator, leaves them out.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
set(rz_terminal_dir ${CMAKE_SOURCE_DIR}/tests/terminal)
find_program(RZ_NODE NAMES node nodejs)
foreach(via Serve Relay)
  foreach(charset Utf8 Cp437)
    string(TOLOWER ${via} via_arg)
    if(charset STREQUAL Utf8)
      set(charset_arg utf-8)
    else()
      set(charset_arg cp437)
    endif()
    set(name XtermGame${via}${charset})
    if(RZ_NODE)
      add_test(NAME ${name} COMMAND ${RZ_NODE} ${rz_terminal_dir}/game_e2e.js ${via_arg} ${charset_arg}
               ${CMAKE_BINARY_DIR}/bin ${CMAKE_SOURCE_DIR})
    else()
      add_test(NAME ${name} COMMAND sh -c "echo 'skipped: node (Debian package nodejs) is not installed'; exit 77")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77 LABELS e2e)
  endforeach()
endforeach()
add_test(NAME TelnetTmuxGame COMMAND ${rz_terminal_dir}/telnet_tmux_test.sh ${CMAKE_BINARY_DIR}/bin ${CMAKE_SOURCE_DIR})
set_tests_properties(TelnetTmuxGame PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77 LABELS e2e)
