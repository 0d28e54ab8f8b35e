# fotarium_add_test(<name> SOURCES ... [LIBS ...] [KEYRING] [LABELS ...] [TIMEOUT s])
# Builds one QtTest executable and registers it with ctest. Every test runs with the
# offscreen platform; KEYRING tests run inside a private D-Bus session with an
# unlocked gnome-keyring and a fresh HOME (tests/support/with_keyring.sh).
function(fotarium_add_test name)
  cmake_parse_arguments(T "KEYRING" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test fotarium_test_support ${T_LIBS})
  if(FOTARIUM_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sanitizer/sanitizer_options.cpp)
  endif()
  if(T_KEYRING)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with_keyring.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software"
          "FOTARIUM_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(TARGET fotarium-server)
    list(APPEND env "FOTARIUM_SERVER_BIN=$<TARGET_FILE:fotarium-server>")
    add_dependencies(${name} fotarium-server)
  endif()
  # Tests of the native host start the built client itself.
  if(TARGET picvault)
    list(APPEND env "FOTARIUM_PICVAULT_BIN=$<TARGET_FILE:picvault>")
    add_dependencies(${name} picvault)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Every tests/<dir>/tst_*.cpp becomes one test linked against the App library and the
# host's platform services. A test needing more registers itself in that folder's
# CMakeLists.txt instead and is listed in FOTARIUM_CUSTOM_TESTS there.
function(fotarium_glob_tests dir)
  cmake_parse_arguments(G "" "" "EXCEPT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    if(stem IN_LIST G_EXCEPT)
      continue()
    endif()
    get_filename_component(folder ${dir} NAME)
    set(keyring)
    file(STRINGS ${src} needs_keyring REGEX "FOTARIUM_TEST_NEEDS_KEYRING")
    if(needs_keyring)
      set(keyring KEYRING)
    endif()
    fotarium_add_test(${folder}_${stem} SOURCES ${src} LIBS App picvault_platform ${keyring}
                      LABELS ${folder})
  endforeach()
endfunction()
