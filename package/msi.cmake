# The Windows installer, NAME.msi beside the zip (ulohy-1.0-win64.msi):
#
#   cmake --build BUILD --target msi
#
# in the Windows build, or in a build that tests its programs (the windows
# preset).  Included after CPack, whose name for the zip it takes.  The
# installer is made by msi-build.cmake, from the files that the zip holds,
# installed and stripped as cpack installs them.
#
# Windows Installer knows a product by codes: the upgrade code, the same
# for every version, by which a later version finds this one and replaces
# it; the product code, one per version; a code per component, which stays
# while the component holds the same files; and the package code, one per
# package file, which msi-build.cmake derives from the rest of the file.
# All but the upgrade code are derived from it, so that the same version
# always makes the same installer.
set(MSI_UPGRADE_CODE A16313E4-386B-4C8E-933E-C6EFA78E5720)

if(WIN32)
  set(msi_dir ${CMAKE_BINARY_DIR}/msi)
  set(MSI_NAME
      ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
  # The staged files, as wixl takes them: relative to its folder.
  set(MSI_FILES files)
  set(MSI_KEY "Software\\${PROJECT_NAME}")
  string(UUID MSI_PRODUCT_CODE NAMESPACE ${MSI_UPGRADE_CODE}
         NAME "ProductCode ${PROJECT_VERSION}" TYPE SHA1 UPPER)
  foreach(component IN ITEMS UserProgramsFolder Documents Shortcuts)
    string(UUID MSI_GUID_${component} NAMESPACE ${MSI_UPGRADE_CODE}
           NAME "Component ${component}" TYPE SHA1 UPPER)
  endforeach()

  # What a shortcut shows when the pointer rests on it.
  set(msi_about_vrh
      "Range and greatest height of a body thrown from level ground")
  set(msi_about_rootsolve "The two values of the quadratic formula")
  set(msi_about_operace
      "Sum, difference, product and quotient of two whole numbers")
  set(msi_about_rootdemo "The equation x^2 + x - 2 = 0 and its two roots")

  # A component per program (its .exe and launcher) and a shortcut to each
  # launcher, which keeps the window open once the program ends.  Ids take
  # no "-".
  set(MSI_PROGRAM_COMPONENTS)
  set(MSI_SHORTCUTS)
  set(MSI_COMPONENT_REFS)
  set(indent "            ")
  foreach(program IN LISTS PROGRAMS)
    string(UUID guid NAMESPACE ${MSI_UPGRADE_CODE}
           NAME "Component ${program}" TYPE SHA1 UPPER)
    string(APPEND MSI_PROGRAM_COMPONENTS
      "${indent}<Component Id=\"${program}\" Guid=\"${guid}\">\n"
      "${indent}  <RegistryValue Root=\"HKCU\" Key=\"${MSI_KEY}\" "
      "Name=\"${program}\"\n"
      "${indent}                 Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n"
      "${indent}  <File Id=\"${program}.exe\" "
      "Source=\"${MSI_FILES}/${program}.exe\"/>\n"
      "${indent}  <File Id=\"run_${program}.cmd\" Name=\"run-${program}.cmd\"\n"
      "${indent}        Source=\"${MSI_FILES}/run-${program}.cmd\"/>\n"
      "${indent}</Component>\n")
    if(NOT DEFINED msi_about_${program})
      message(FATAL_ERROR "package/msi.cmake: no msi_about_${program}")
    endif()
    string(APPEND MSI_SHORTCUTS
      "${indent}<Shortcut Id=\"${program}.lnk\" Name=\"${program}\"\n"
      "${indent}          Description=\"${msi_about_${program}}\"\n"
      "${indent}          Target=\"[INSTALLDIR]run-${program}.cmd\" "
      "WorkingDirectory=\"INSTALLDIR\"/>\n")
    string(APPEND MSI_COMPONENT_REFS
      "      <ComponentRef Id=\"${program}\"/>\n")
  endforeach()
  foreach(block IN ITEMS MSI_PROGRAM_COMPONENTS MSI_SHORTCUTS
                         MSI_COMPONENT_REFS)
    string(REGEX REPLACE "\n$" "" ${block} "${${block}}")
  endforeach()

  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/ulohy.wxs.in
                 ${msi_dir}/ulohy.wxs @ONLY)
  # What msi-build.cmake reads of this build.
  file(CONFIGURE OUTPUT ${msi_dir}/settings.cmake CONTENT [[
set(MSI_NAME "@MSI_NAME@")
set(MSI_DIR "@msi_dir@")
set(MSI_FILES "@msi_dir@/@MSI_FILES@")
set(MSI_UPGRADE_CODE "@MSI_UPGRADE_CODE@")
set(MSI_SOURCE_DIR "@PROJECT_SOURCE_DIR@")
]] @ONLY)
  set(msi_build_dir ${CMAKE_BINARY_DIR})
  set(msi_programs ${PROGRAMS})
elseif(target_build_dir AND target_system STREQUAL "Windows")
  set(msi_build_dir ${target_build_dir})
  set(msi_programs target_programs)
else()
  return()
endif()

add_custom_target(msi
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${msi_build_dir}
          -DOUTPUT_DIR=${CMAKE_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/msi-build.cmake
  COMMENT "Windows installer"
  VERBATIM)
add_dependencies(msi ${msi_programs})
