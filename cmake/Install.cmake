# Installed, the programs and the shipped collections share one directory of
# their own (the program directory), and <prefix>/bin holds a launcher for
# each program. Every installed file goes through install(), so the install
# manifest lists them all.

set(VELMORA_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/velmora" CACHE STRING
    "Directory, relative to the prefix, that holds the programs and the shipped collections")
set(VELMORA_LAUNCHER "auto" CACHE STRING
    "auto: the program directory when the user can write it, else a per-user one; per-user: always the per-user one")
set_property(CACHE VELMORA_LAUNCHER PROPERTY STRINGS auto per-user)
if(NOT VELMORA_LAUNCHER MATCHES "^(auto|per-user)$")
  message(FATAL_ERROR "VELMORA_LAUNCHER must be auto or per-user, not ${VELMORA_LAUNCHER}")
endif()

# The launchers find the program directory from their own place, so an
# unpacked or relocated tree works as well as the prefix it was built for.
file(RELATIVE_PATH VELMORA_LAUNCHER_TO_PROGRAMS "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${VELMORA_PROGRAM_DIR}")

# Both launchers make the per-user directory with velmora-tool init, so the
# two programs are always installed together.
foreach(program velmora velmora-tool)
  set(VELMORA_LAUNCHED_PROGRAM ${program})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in
                 ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
  install(TARGETS ${program} RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
  install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The shipped collections, and a pointer file naming the default one, so
# that a program directory of the user's own shows a quotation at once.
file(GLOB velmora_collections CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/samples/*.DAT ${PROJECT_SOURCE_DIR}/samples/*.BIN)
file(WRITE ${CMAKE_BINARY_DIR}/install-data/QUOTE.FIL "DEFAULT.DAT\r\n")
install(FILES ${velmora_collections} ${CMAKE_BINARY_DIR}/install-data/QUOTE.FIL
        DESTINATION ${VELMORA_PROGRAM_DIR})

# Manual pages: roff sources (man/NAME.SECTION) as they are, scdoc sources
# (man/NAME.SECTION.scd) through scdoc; both installed compressed.
file(GLOB velmora_man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*)
find_program(VELMORA_SCDOC scdoc)
find_program(VELMORA_GZIP gzip)
set(velmora_man_pages "")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
foreach(source IN LISTS velmora_man_sources)
  get_filename_component(name ${source} NAME)
  if(name MATCHES "^(.+)\\.([1-8])\\.scd$")
    if(NOT VELMORA_SCDOC)
      # The program builds and runs without its pages; the tests fail for them
      # (man/CMakeLists.txt).
      message(WARNING "man/${name} needs scdoc (apt-get install scdoc): not built")
      continue()
    endif()
    set(page ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
    set(section ${CMAKE_MATCH_2})
    set(roff ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${roff}
      COMMAND ${VELMORA_SCDOC} < ${source} > ${roff}
      DEPENDS ${source} VERBATIM)
  elseif(name MATCHES "^(.+)\\.([1-8])$")
    set(page ${name})
    set(section ${CMAKE_MATCH_2})
    set(roff ${source})
  else()
    continue()
  endif()
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  # -n keeps the name and time out of the archive, so that it is reproducible.
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${VELMORA_GZIP} -9n -c ${roff} > ${compressed}
    DEPENDS ${roff} VERBATIM)
  list(APPEND velmora_man_pages ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
if(velmora_man_pages)
  add_custom_target(velmora_man_pages ALL DEPENDS ${velmora_man_pages})
endif()

# Shell completion files, named as each shell looks for them, where each
# looks: bash-completion loads completions/velmora-tool on first use, zsh's
# fpath holds vendor-completions (_velmora-tool), fish reads
# vendor_completions.d (velmora-tool.fish).
foreach(shell_dir bash:bash-completion/completions zsh:zsh/vendor-completions
                  fish:fish/vendor_completions.d)
  string(REPLACE ":" ";" shell_dir ${shell_dir})
  list(GET shell_dir 0 shell)
  list(GET shell_dir 1 destination)
  file(GLOB velmora_completions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/completion/${shell}/*)
  if(velmora_completions)
    install(FILES ${velmora_completions} DESTINATION ${CMAKE_INSTALL_DATADIR}/${destination})
  endif()
endforeach()

# Where quotations are shown without a shell: a login message script for
# /etc/update-motd.d, which the administrator links there (installed, it
# turns on nothing), and a systemd user service and timer that run
# velmora /F every hour, which each user turns on with systemctl --user.
set(VELMORA_MOTD_DIR "${CMAKE_INSTALL_DATADIR}/velmora/update-motd.d")
# The script finds the launcher from its own place, as the launchers find
# the programs, so a link to it or a relocated tree works.
file(RELATIVE_PATH VELMORA_MOTD_TO_BIN "${CMAKE_INSTALL_PREFIX}/${VELMORA_MOTD_DIR}"
     "${CMAKE_INSTALL_FULL_BINDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/motd.sh.in ${CMAKE_BINARY_DIR}/install-data/60-velmora
               @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install-data/60-velmora DESTINATION ${VELMORA_MOTD_DIR})

# systemd looks for user units in <prefix>/lib/systemd/user for the system's
# own prefixes and in share/systemd/user under ~/.local and /usr/local.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(velmora_user_units_default "lib/systemd/user")
else()
  set(velmora_user_units_default "${CMAKE_INSTALL_DATADIR}/systemd/user")
endif()
set(VELMORA_USER_UNIT_DIR "${velmora_user_units_default}" CACHE STRING
    "Directory, relative to the prefix, of the systemd user service and timer")
# The service names the launcher by its full path, which is known only when
# installing (cmake --install --prefix may choose another prefix than the
# configured one): it is made then, and installed like every other file.
install(CODE "
  set(VELMORA_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/velmora-quote.service.in\"
                 \"${CMAKE_BINARY_DIR}/install-data/velmora-quote.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/install-data/velmora-quote.service
              ${CMAKE_CURRENT_LIST_DIR}/velmora-quote.timer
        DESTINATION ${VELMORA_USER_UNIT_DIR})
