# Builds the demo update repository from scratch: newer builds of some demo modules, each packed
# with 7za and published with update_server as a vendor would, and a small driver catalogue. Called by the build with SOURCE,
# REPO, SERVER and SEVEN_ZA set.
file(REMOVE_RECURSE "${REPO}")
file(MAKE_DIRECTORY "${REPO}")
set(work "${REPO}.packages")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# module;package file name. The hot folder's package has a blank in its name, so its address has
# one too.
foreach(entry "KR8_dm;KR8_dm.7z" "KR8_hf;Hot Folder.7z" "KR8_conv;KR8_conv.7z" "KR8_samples;KR8_samples.7z")
  list(GET entry 0 module)
  list(GET entry 1 package)
  file(GLOB_RECURSE files RELATIVE "${SOURCE}/updates/${module}" "${SOURCE}/updates/${module}/*")
  execute_process(COMMAND "${SEVEN_ZA}" a -t7z -bd "${work}/${package}" ${files}
                  WORKING_DIRECTORY "${SOURCE}/updates/${module}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing ${module} failed (${result}): ${errors}")
  endif()
  execute_process(COMMAND "${SERVER}" publish --root "${REPO}" --7za "${SEVEN_ZA}" "${work}/${package}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "publishing ${module} failed (${result}): ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")

# The printer-driver catalogue: its list and the driver files it names.
file(COPY "${SOURCE}/drivers/" DESTINATION "${REPO}/drivers")
file(WRITE "${REPO}/.assembled" "")
