# Dates the package by the source tree's commit, with a small copy of what the package script
# reads from the tree: a copy with no repository is dated 1980-01-01, also inside another
# repository; a repository of its own, or a linked work tree, is dated by its commit; one whose
# commit git cannot read (none made yet, no git, or, run as root, a clone owned by another user,
# which git refuses to read) fails the package, says why and leaves no ZIP. Works in WORK_DIR.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(real_source "${SOURCE_DIR}")
set(package "${real_source}/cmake/TdxMakePackage.cmake")

# Not the git configuration of the user who runs the tests.
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(git git -c user.name=Tester -c user.email=tester@example.invalid -c init.defaultBranch=main)

# tree(folder): a copy of the files that the package script reads from the source tree.
function(tree folder)
  foreach(file scripts/write-zip.py app/ReadMe.txt.in app/ReadMe-unsigned.txt)
    get_filename_component(parent "${folder}/${file}" DIRECTORY)
    file(COPY "${real_source}/${file}" DESTINATION "${parent}")
  endforeach()
endfunction()

# repository(folder epoch): makes folder a repository whose one commit is dated epoch, written a
# day before (the ZIP takes the commit's time, not the author's).
function(repository folder epoch)
  run(${git} init -q "${folder}")
  run(${git} -C "${folder}" add -A)
  math(EXPR written "${epoch} - 86400")
  run(${CMAKE_COMMAND} -E env GIT_AUTHOR_DATE=@${written} GIT_COMMITTER_DATE=@${epoch}
      ${git} -C "${folder}" commit -q -m "The tree")
endfunction()

# package(case source environment...): the command that packages the tree in source into
# WORK_DIR/case.
function(package case source)
  set(settings "${WORK_DIR}/${case}.cmake")
  file(WRITE "${settings}" "include([==[${SETTINGS}]==])\nset(SOURCE_DIR [==[${source}]==])\n")
  set(out "${WORK_DIR}/${case}-out")
  set(zip "${out}/${NAME}.zip" PARENT_SCOPE)
  set(stage "${out}/${NAME}" PARENT_SCOPE)
  # A package made before must not stay behind a failed one.
  file(MAKE_DIRECTORY "${out}")
  file(WRITE "${out}/${NAME}.zip" "stale")
  set(command ${CMAKE_COMMAND} -E env ${TDX_UNSIGNED_ENV} --unset=SOURCE_DATE_EPOCH ${ARGN}
      ${CMAKE_COMMAND} -DSETTINGS=${settings} -DOUT_DIR=${out} -P ${package} PARENT_SCOPE)
endfunction()

# refused(source says...): the command fails, leaves no ZIP and no staged files, and says that
# git cannot read the commit of source, and why.
function(refused source)
  run_refused("${zip}" "git cannot read the commit of" ${command})
  if(EXISTS "${stage}")
    message(FATAL_ERROR "a package that could not be dated left ${stage}")
  endif()
  foreach(needed "${source}" ${ARGN})
    says(said "${run_errors}" "${needed}")
    if(NOT said)
      message(FATAL_ERROR "refused without saying '${needed}':\n${run_errors}")
    endif()
  endforeach()
endfunction()

set(first_zip_date 315532800)
set(commit_date 1750000000)

tree("${WORK_DIR}/copy")
package(copy "${WORK_DIR}/copy")
run(${command})
check_zip("${zip}" "${WORK_DIR}/copy-unpacked" ${first_zip_date})

tree("${WORK_DIR}/outer/src")
repository("${WORK_DIR}/outer" 1760000000)
package(inside "${WORK_DIR}/outer/src")
run(${command})
check_zip("${zip}" "${WORK_DIR}/inside-unpacked" ${first_zip_date})

tree("${WORK_DIR}/own")
repository("${WORK_DIR}/own" ${commit_date})
package(own "${WORK_DIR}/own")
run(${command})
check_zip("${zip}" "${WORK_DIR}/own-unpacked" ${commit_date})

# Without git on PATH (CMake's script mode looks nowhere else), a repository is not dated otherwise.
file(MAKE_DIRECTORY "${WORK_DIR}/no-tools")
package(no-git "${WORK_DIR}/own" "PATH=${WORK_DIR}/no-tools")
run_refused("${zip}" "but git is not installed" ${command})

# A linked work tree, whose .git is a file that names the repository.
run(${git} -C "${WORK_DIR}/own" worktree add -q "${WORK_DIR}/linked")
package(linked "${WORK_DIR}/linked")
run(${command})
check_zip("${zip}" "${WORK_DIR}/linked-unpacked" ${commit_date})

tree("${WORK_DIR}/empty")
run(${git} init -q "${WORK_DIR}/empty")
package(empty "${WORK_DIR}/empty")
refused("${WORK_DIR}/empty" "does not have any commits yet")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND id -u nobody RESULT_VARIABLE no_nobody OUTPUT_QUIET ERROR_QUIET)
if(uid STREQUAL "0" AND no_nobody EQUAL 0)
  run(chown -R nobody "${WORK_DIR}/own")
  package(foreign "${WORK_DIR}/own")
  refused("${WORK_DIR}/own" "dubious ownership" "SOURCE_DATE_EPOCH")
  # SOURCE_DATE_EPOCH still dates it.
  package(foreign "${WORK_DIR}/own" SOURCE_DATE_EPOCH=${commit_date})
  run(${command})
  check_zip("${zip}" "${WORK_DIR}/foreign-unpacked" ${commit_date})
else()
  message(STATUS "not run: another user's clone (needs root and the user nobody)")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "ok: dated by the commit, 1980-01-01 without a repository, refused where git cannot read it")
