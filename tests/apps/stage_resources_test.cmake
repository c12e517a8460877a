# The build's resource staging on a small source tree: a first staging copies everything and the runner;
# after the user put exports into the staged folder and the sources changed, a second staging keeps the
# user's files, follows the changes and removes only what it staged before.
#
#   cmake -DSTAGE_SCRIPT=<apps/stage_resources.cmake> -DWORK=<scratch folder> -P stage_resources_test.cmake
cmake_minimum_required(VERSION 3.25)
set(source "${WORK}/Resources")
set(staged "${WORK}/build/Resources")
set(manifest "${WORK}/build/staged_resources.txt")
set(runner "${WORK}/RovoRozuda")
file(REMOVE_RECURSE "${WORK}")

function(put path text)
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${path}" "${text}")
endfunction()

function(stage)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${source} -DDESTINATION=${staged} -DRUNNER=${runner}
                          -DMANIFEST=${manifest} -P "${STAGE_SCRIPT}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the staging failed (${rc}): ${out}")
  endif()
endfunction()

function(expect_text path text)
  if(NOT EXISTS "${path}")
    message(SEND_ERROR "missing: ${path}")
    return()
  endif()
  file(READ "${path}" got)
  if(NOT got STREQUAL text)
    message(SEND_ERROR "${path} holds '${got}', expected '${text}'")
  endif()
endfunction()
function(expect_gone path)
  if(EXISTS "${path}")
    message(SEND_ERROR "still there: ${path}")
  endif()
endfunction()

put("${source}/config/runner.txt" "project=sample")
put("${source}/projects/sample.qdy.txt" "sample v1")
put("${source}/projects/audio/theme.wav" "theme")
put("${source}/fonts/face.ttf" "face")
put("${runner}" "runner v1")
file(CHMOD "${runner}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

stage()
expect_text("${staged}/config/runner.txt" "project=sample")
expect_text("${staged}/projects/sample.qdy.txt" "sample v1")
expect_text("${staged}/projects/audio/theme.wav" "theme")
expect_text("${staged}/fonts/face.ttf" "face")
expect_text("${staged}/RunnerTemplate/RovoRozuda" "runner v1")
execute_process(COMMAND test -x "${staged}/RunnerTemplate/RovoRozuda" RESULT_VARIABLE not_executable)
if(NOT not_executable EQUAL 0)
  message(SEND_ERROR "the staged runner is not executable")
endif()

# The user's exports and a project saved by hand, beside and among the staged files.
put("${staged}/projects/Tindrel Sample Demo.mp4" "a video")
put("${staged}/projects/Demo/RovoRozuda" "an exported demo")
put("${staged}/projects/audio/mine.wav" "my sound")
put("${staged}/mine.qdy.txt" "my project")
# A file outside the staged folder that a tampered manifest names.
put("${WORK}/build/outside.txt" "not the staging's")
file(APPEND "${manifest}" "../outside.txt\n")

# The sources change: one file edited, one added, the only font and the audio removed.
put("${source}/projects/sample.qdy.txt" "sample v2")
put("${source}/textures/logo.png" "logo")
file(REMOVE "${source}/fonts/face.ttf" "${source}/projects/audio/theme.wav")
put("${runner}" "runner v2")

stage()
expect_text("${staged}/projects/Tindrel Sample Demo.mp4" "a video")
expect_text("${staged}/projects/Demo/RovoRozuda" "an exported demo")
expect_text("${staged}/projects/audio/mine.wav" "my sound")
expect_text("${staged}/mine.qdy.txt" "my project")
expect_text("${WORK}/build/outside.txt" "not the staging's")
expect_text("${staged}/projects/sample.qdy.txt" "sample v2")
expect_text("${staged}/textures/logo.png" "logo")
expect_text("${staged}/RunnerTemplate/RovoRozuda" "runner v2")
expect_gone("${staged}/projects/audio/theme.wav")
expect_gone("${staged}/fonts/face.ttf")
expect_gone("${staged}/fonts")  # the folder it emptied

# A staged file the user changed is staged again.
put("${staged}/config/runner.txt" "project=edited")
stage()
expect_text("${staged}/config/runner.txt" "project=sample")
expect_text("${staged}/projects/Tindrel Sample Demo.mp4" "a video")

file(REMOVE_RECURSE "${WORK}")
