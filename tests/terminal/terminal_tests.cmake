# Whole games on real terminal programs: a headless terminal emulator driven by Node.js (the
# npm packages that scripts/install-deps puts in tests/terminal), UTF-8 and code page 437,
# over scripts/serve, over rzdrop behind a raw relay and behind a host that translates code
# pages; and Debian's telnet in tmux. A cross build, whose programs run under an emulator,
# leaves them out.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
set(rz_terminal_dir ${CMAKE_SOURCE_DIR}/tests/terminal)
find_program(RZ_NODE NAMES node nodejs)
# Each run: the way in, the caller's terminal. A host that translates code pages itself has a
# UTF-8 caller.
foreach(run Serve:utf-8 Serve:cp437 Relay:utf-8 Relay:cp437 Host:utf-8)
  string(REPLACE ":" ";" parts ${run})
  list(GET parts 0 via)
  list(GET parts 1 charset)
  string(TOLOWER ${via} via_arg)
  string(REPLACE "utf-8" "Utf8" charset_name ${charset})
  string(REPLACE "cp437" "Cp437" charset_name ${charset_name})
  set(name XtermGame${via}${charset_name})
  if(RZ_NODE)
    add_test(NAME ${name} COMMAND ${RZ_NODE} ${rz_terminal_dir}/game_e2e.js ${via_arg} ${charset}
             ${CMAKE_BINARY_DIR}/bin ${CMAKE_SOURCE_DIR})
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'skipped: node (Debian package nodejs) is not installed'; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77 LABELS e2e)
endforeach()
add_test(NAME TelnetTmuxGame COMMAND ${rz_terminal_dir}/telnet_tmux_test.sh ${CMAKE_BINARY_DIR}/bin ${CMAKE_SOURCE_DIR})
set_tests_properties(TelnetTmuxGame PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77 LABELS e2e)
