# Writes OUT with FURROW_BUILD_ID: the version, the commit and a hash of the uncommitted changes
# to tracked files, so that a replay tells the build that recorded it from any other. Run at every
# build; the header is only rewritten when the identity changed.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
  set(changes "")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" diff HEAD OUTPUT_VARIABLE diff ERROR_QUIET)
  set(changes "")
  if(NOT diff STREQUAL "")
    string(SHA1 hash "${diff}")
    string(SUBSTRING "${hash}" 0 12 hash)
    set(changes "+${hash}")
  endif()
endif()
set(text "#define FURROW_BUILD_ID \"furrow 0.1 ${commit}${changes}\"\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
