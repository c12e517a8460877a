# Stages the resource folder the built programs find beside themselves: every file of SOURCE copied into
# DESTINATION (only when it differs), and RUNNER as RunnerTemplate/RovoRozuda. A user may keep files there
# (an export, a project saved by hand): the staging removes only files it staged before and no longer
# stages, as listed in MANIFEST, never anything else.
#
#   cmake -DSOURCE=<Resources> -DDESTINATION=<staged Resources> -DRUNNER=<RovoRozuda>
#         -DMANIFEST=<file listing what was staged> -P stage_resources.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE DESTINATION MANIFEST)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "stage_resources: ${var} is not set")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "stage_resources: ${SOURCE} is not a folder")
endif()
get_filename_component(DESTINATION "${DESTINATION}" ABSOLUTE)

file(GLOB_RECURSE staged RELATIVE "${SOURCE}" LIST_DIRECTORIES false "${SOURCE}/*")
list(SORT staged)
set(runner_name RunnerTemplate/RovoRozuda)
if(DEFINED RUNNER AND NOT "${RUNNER}" STREQUAL "")
  list(APPEND staged "${runner_name}")
endif()

# What the last staging put there and this one does not: removed, and the folders it leaves empty.
set(before "")
if(EXISTS "${MANIFEST}")
  file(STRINGS "${MANIFEST}" before)
endif()
foreach(name IN LISTS before)
  # Only names inside the folder: a manifest that says otherwise leads nowhere else.
  if(name STREQUAL "" OR name IN_LIST staged OR IS_ABSOLUTE "${name}" OR name MATCHES "(^|/)\\.\\.(/|$)")
    continue()
  endif()
  set(path "${DESTINATION}/${name}")
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  string(FIND "${folder}/" "${DESTINATION}/" inside)
  while(inside EQUAL 0 AND NOT folder STREQUAL DESTINATION AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

foreach(name IN LISTS staged)
  if(name STREQUAL runner_name)
    set(from "${RUNNER}")
  else()
    set(from "${SOURCE}/${name}")
  endif()
  get_filename_component(folder "${DESTINATION}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${from}" "${DESTINATION}/${name}" ONLY_IF_DIFFERENT)
endforeach()

list(JOIN staged "\n" listing)
file(WRITE "${MANIFEST}" "${listing}\n")
