# Builds the demo distribution from scratch with the vendor's own tool: the demo content is staged,
# its pictures (the variants' logos, the main application's icon) are drawn into it, and
# make_distribution makes build/demo/dist from it. Called by the build with SOURCE, STAGE, DIST,
# BIN, LANGUAGE_DB, SEVEN_ZA, PICTURES and MAKE_DISTRIBUTION set.
file(REMOVE_RECURSE "${STAGE}" "${DIST}")
file(COPY "${SOURCE}/content/" DESTINATION "${STAGE}")

# The picture program needs no display.
set(ENV{QT_QPA_PLATFORM} offscreen)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}): ${errors}")
  endif()
endfunction()

run(${PICTURES} icon "${STAGE}/common/main_inf/IconSC/App.icns")
foreach(variant "Lumaro Studio" "Lumaro Pro")
  run(${PICTURES} logo "${STAGE}/variants/kr_${variant}/logo.png" "${variant}")
endforeach()

run(${MAKE_DISTRIBUTION} --content "${STAGE}" --programs "${BIN}" --language-db "${LANGUAGE_DB}"
    --7za "${SEVEN_ZA}" --out "${DIST}")
file(WRITE "${DIST}/.assembled" "")
