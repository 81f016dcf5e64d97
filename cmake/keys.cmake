# Content keys are build settings: a studio ships its real keys by passing them at configure time,
# never by editing code. Each key is 32 bytes written as 64 hex digits. For each key the first of
# these wins:
#   -DQO_SCORE_KEY_HEX=...  -DQO_TRACK_KEY_HEX=...  -DQO_DATA_KEY_HEX=...
#   -DQO_KEY_FILE=/outside/the/repo/keys.txt   with lines "score=<hex>", "track=<hex>", "data=<hex>"
#   the development keys below (never for a release).
# The score key seals and opens score records (scorelock, scoreopen); the track key opens the songs
# (trackkey); the data key belongs to upkit's data helpers.
# qo_use_keys(target) gives a target "qo_keys.h", generated into the build tree only.

set(QO_SCORE_KEY_HEX "" CACHE STRING "Score key, 64 hex digits (empty: key file or development key)")
set(QO_TRACK_KEY_HEX "" CACHE STRING "Track key, 64 hex digits (empty: key file or development key)")
set(QO_DATA_KEY_HEX "" CACHE STRING "Data key, 64 hex digits (empty: key file or development key)")
set(QO_KEY_FILE "" CACHE FILEPATH "Key file outside the repository: lines score=<hex>, track=<hex>, data=<hex>")
mark_as_advanced(QO_SCORE_KEY_HEX QO_TRACK_KEY_HEX QO_DATA_KEY_HEX)

# Development keys: known to everyone who has the repository.
set(qo_dev_key_score "d5ac341aa08a915e83e7a08a10e72bf32acfba67e80df9f9aaad47cedc38516b")
set(qo_dev_key_track "41f2cf97841489cc8bea2fe2bcdca4504e8e94942b55fe0733ce31a3f06be00f")
set(qo_dev_key_data "4a49f3797d71982e61cca726b24a525d93531d1a0d9f175c488072e4c8f8a244")

function(qo_check_key_hex hex where)
  string(LENGTH "${hex}" length)
  if(NOT length EQUAL 64 OR NOT hex MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${where}: a key must be exactly 64 hex digits (32 bytes), got ${length} characters")
  endif()
endfunction()

# "0x12, 0x3f, ..." from 64 hex digits: the C++ byte literals of one key.
function(qo_key_byte_literals hex out_var)
  set(literals "")
  foreach(pos RANGE 0 62 2)
    string(SUBSTRING "${hex}" ${pos} 2 pair)
    string(TOLOWER "${pair}" pair)
    list(APPEND literals "0x${pair}")
  endforeach()
  list(JOIN literals ", " joined)
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

# Bytewise XOR of two 64-digit hex strings, as 64 hex digits.
function(qo_xor_key_hex a b out_var)
  set(result "")
  foreach(pos RANGE 0 62 2)
    string(SUBSTRING "${a}" ${pos} 2 x)
    string(SUBSTRING "${b}" ${pos} 2 y)
    math(EXPR byte "(0x${x} ^ 0x${y}) + 256" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${byte}" 3 2 byte)  # 0x1NN: keeps the leading zero
    string(APPEND result "${byte}")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Reads name=hex lines of the key file into qo_file_key_<name> in the caller's scope.
function(qo_read_key_file file)
  get_filename_component(real "${file}" REALPATH)
  if(NOT EXISTS "${real}" OR IS_DIRECTORY "${real}")
    message(FATAL_ERROR "QO_KEY_FILE: ${file} is not a readable file")
  endif()
  # Real keys must never end up committed, so refuse a key file inside the source tree.
  get_filename_component(source_root "${CMAKE_SOURCE_DIR}" REALPATH)
  cmake_path(IS_PREFIX source_root "${real}" NORMALIZE inside_repo)
  if(inside_repo)
    message(FATAL_ERROR "QO_KEY_FILE: ${file} lies inside the source tree; keep real keys outside it")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${real}")
  file(STRINGS "${real}" lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^(score|track|data)[ \t]*=[ \t]*([^ \t]*)$")
      message(FATAL_ERROR "QO_KEY_FILE: unexpected line in ${file} (want score=, track= or data= with 64 hex digits)")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(hex "${CMAKE_MATCH_2}")
    qo_check_key_hex("${hex}" "QO_KEY_FILE ${name}")
    set(qo_file_key_${name} "${hex}" PARENT_SCOPE)
  endforeach()
endfunction()

# Picks the key called name (score, track, data) by the order above; sets out_var to its hex digits.
function(qo_resolve_key name out_var)
  string(TOUPPER "${name}" upper)
  if(NOT QO_${upper}_KEY_HEX STREQUAL "")
    qo_check_key_hex("${QO_${upper}_KEY_HEX}" "QO_${upper}_KEY_HEX")
    set(hex "${QO_${upper}_KEY_HEX}")
    set(origin "QO_${upper}_KEY_HEX")
  elseif(DEFINED qo_file_key_${name})
    set(hex "${qo_file_key_${name}}")
    set(origin "key file")
  else()
    set(hex "${qo_dev_key_${name}}")
    set(origin "development key")
    if(QO_RELEASE)
      qo_release_needs("the development ${name} key, known to everyone with the repository: set QO_KEY_FILE or QO_${upper}_KEY_HEX")
    endif()
  endif()
  message(STATUS "Content key ${name}: ${origin}")
  string(TOLOWER "${hex}" hex)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

if(NOT QO_KEY_FILE STREQUAL "")
  qo_read_key_file("${QO_KEY_FILE}")
endif()
qo_resolve_key(score qo_score_key_hex)
qo_resolve_key(track qo_track_key_hex)
qo_resolve_key(data qo_data_key_hex)
if(qo_score_key_hex STREQUAL qo_track_key_hex)
  message(FATAL_ERROR "The score key and the track key must differ")
endif()

# The track key is kept as two parts whose XOR is the key. Part A is derived from the key, so the
# same settings always build the same module.
string(SHA256 qo_track_part_a_hex "trackkey part A:${qo_track_key_hex}")
qo_xor_key_hex("${qo_track_key_hex}" "${qo_track_part_a_hex}" qo_track_part_b_hex)

qo_key_byte_literals("${qo_score_key_hex}" QO_SCORE_KEY_LITERALS)
qo_key_byte_literals("${qo_track_part_a_hex}" QO_TRACK_PART_A_LITERALS)
qo_key_byte_literals("${qo_track_part_b_hex}" QO_TRACK_PART_B_LITERALS)
qo_key_byte_literals("${qo_data_key_hex}" QO_DATA_KEY_LITERALS)
set(QO_KEYS_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated/keys")
configure_file("${CMAKE_CURRENT_LIST_DIR}/keys.h.in" "${QO_KEYS_INCLUDE_DIR}/qo_keys.h" @ONLY)
unset(QO_SCORE_KEY_LITERALS)
unset(QO_TRACK_PART_A_LITERALS)
unset(QO_TRACK_PART_B_LITERALS)
unset(QO_DATA_KEY_LITERALS)

function(qo_use_keys target)
  target_include_directories(${target} PRIVATE "${QO_KEYS_INCLUDE_DIR}")
endfunction()
