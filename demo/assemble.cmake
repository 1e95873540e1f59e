# Builds the demo distribution from scratch. Called by the build with SOURCE, DIST, BIN,
# LANGUAGE_DB, SEVEN_ZA and PICTURES set.
file(REMOVE_RECURSE "${DIST}")
file(MAKE_DIRECTORY "${DIST}/bin" "${DIST}/data")

# The wizard, its translation database, the sub-folder name and the companion documents.
file(COPY "${BIN}/setupwizard.app" DESTINATION "${DIST}")
file(COPY "${LANGUAGE_DB}" DESTINATION "${DIST}/bin")
file(COPY "${SOURCE}/defp.ini" DESTINATION "${DIST}")
file(GLOB documents "${SOURCE}/documents/*.rtf")
file(COPY ${documents} DESTINATION "${DIST}")

# The content common to every variant.
set(DATA "${DIST}/data")
file(COPY "${BIN}/install_zr.app" DESTINATION "${DATA}")
file(COPY "${SEVEN_ZA}" DESTINATION "${DATA}")
file(COPY "${LANGUAGE_DB}" DESTINATION "${DATA}")
file(COPY "${SOURCE}/content/data/" DESTINATION "${DATA}")

# The picture program needs no display.
set(ENV{QT_QPA_PLATFORM} offscreen)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}): ${errors}")
  endif()
endfunction()

run(${PICTURES} icon "${DATA}/main_inf/IconSC/App.icns")

# A module package holds its version file and its files, paths relative to the installation folder.
function(make_package module archive)
  file(GLOB_RECURSE files RELATIVE "${SOURCE}/modules/${module}" "${SOURCE}/modules/${module}/*")
  execute_process(COMMAND "${SEVEN_ZA}" a -t7z -bd "${archive}" ${files}
                  WORKING_DIRECTORY "${SOURCE}/modules/${module}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing ${module} failed (${result}): ${errors}")
  endif()
endfunction()

# The main application comes in a package of its own: a "kr_" name below the top level is never
# copied by the wizard, so the bundle reaches main_inf only through the installer.
foreach(module KR8_interface KR8_dm KR8_conv KR8_hf KR8_samples)
  make_package(${module} "${DATA}/${module}.7z")
endforeach()

# The variants: own branding title, logo and plotter engine.
file(COPY "${SOURCE}/content/variants/" DESTINATION "${DATA}")
foreach(variant "Lumaro Studio;KR8_studio" "Lumaro Pro;KR8_pro")
  list(GET variant 0 name)
  list(GET variant 1 module)
  run(${PICTURES} logo "${DATA}/kr_${name}/logo.png" "${name}")
  make_package(${module} "${DATA}/kr_${name}/${module}.7z")
endforeach()

file(WRITE "${DIST}/.assembled" "")
