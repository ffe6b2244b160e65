# Configures a copy of the tree with includes that reach across the layers planted where a check
# reading only each library's sources would miss them, and expects the configuration to stop and
# name each of them.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -P PlantedInclude.cmake
foreach(v SOURCE_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

set(copy ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${copy})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(e ${entries})
  if(NOT e MATCHES "^(build|\\.git)$")
    file(COPY ${SOURCE_DIR}/${e} DESTINATION ${copy} PATTERN node_modules EXCLUDE)
  endif()
endforeach()

# file | the include planted at its end | the line the configuration must print
set(plants
  "device/PlatformHid.h|app/MousePresence.h|device/PlatformHid.h (n640_device) includes app/MousePresence.h: app/ is no dependency of n640_device"
  "config/ProfileStore_test.cpp|cli/Args.h|config/ProfileStore_test.cpp (config_tests) includes cli/Args.h: cli/ is no dependency of config_tests"
  "config/ProfileStore_fuzz.cpp|device/USBDriver.h|config/ProfileStore_fuzz.cpp (fuzz_profile_store) includes device/USBDriver.h: device/ is no dependency of fuzz_profile_store"
  "platform/Failure.h|i18n/XmlDocument.h|platform/Failure.h (n640_platform) includes i18n/XmlDocument.h: i18n/ is no dependency of n640_platform"
  "config/ProfileStore.cpp|edits/ProfileEdits.h|config/ProfileStore.cpp (n640_config) includes edits/ProfileEdits.h: edits/ is no dependency of n640_config"
  "update/UpdateCheck.h|ui/controls/PageTable.h|update/UpdateCheck.h (n640_update) includes ui/controls/PageTable.h: ui/controls/ is no dependency of n640_update"
  "cli/Suggest.cpp|support/SupportPage.h|cli/Suggest.cpp (n640_cli) includes support/SupportPage.h: support/ is no dependency of n640_cli")
foreach(p ${plants})
  string(REPLACE "|" ";" fields "${p}")
  list(GET fields 0 file)
  list(GET fields 1 included)
  file(APPEND ${copy}/${file} "#include \"${included}\"\n")
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${WORK_DIR}/build -G ${GENERATOR} -DN640_BENCH=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK_DIR})
if(result EQUAL 0)
  message(FATAL_ERROR "the configuration accepted includes across the layers:\n${out}${err}")
endif()
string(REGEX REPLACE "\n +" " " err_joined "${err}")
set(missing "")
foreach(p ${plants})
  string(REPLACE "|" ";" fields "${p}")
  list(GET fields 2 expected)
  string(FIND "${err_joined}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${expected}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the configuration stopped but did not name:${missing}\nIt said:\n${err}")
endif()
message(STATUS "every planted include stopped the configuration")
