# The maker's web address at the end of the credit line and the package's home page: checked
# when the build is set up, so that it reaches the credit line exactly as written, and turned
# into a C++ string literal of octal escapes, so that no character of it means anything to the
# compiler or to the build's own lists. TAVOK_MAKER_ADDRESS_LITERAL is the literal, quotes
# included.

# What the credit line shows before the address, in columns: seven blanks and the maker's name.
set(maker_address_columns 50)  # of the 74 the box shows, after "       Dravik Software: "

function(tavok_check_maker_address address)
  string(LENGTH "${address}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "TAVOK_MAKER_ADDRESS is empty: give the web address that the credit "
                        "line ends with, such as -DTAVOK_MAKER_ADDRESS=dravik.example")
  endif()
  if(length GREATER maker_address_columns)
    message(FATAL_ERROR "TAVOK_MAKER_ADDRESS \"${address}\" is ${length} characters long; the "
                        "credit line has room for ${maker_address_columns}, and a longer "
                        "address would be cut: give a shorter one")
  endif()
  math(EXPR last "${length} - 1")
  foreach(at RANGE ${last})
    string(SUBSTRING "${address}" ${at} 1 character)
    string(HEX "${character}" hex)
    math(EXPR byte "0x${hex}")
    math(EXPR place "${at} + 1")
    set(refused "")
    if(byte LESS 32 OR byte EQUAL 127)
      set(refused "a control character, which would act on the screen instead of showing")
    elseif(byte GREATER 127)
      string(CONCAT refused "not ASCII: the display file is CP437, where it would show as "
                            "another character")
    elseif(character STREQUAL " ")
      set(refused "a blank, which no web address holds")
    elseif(character STREQUAL "|" OR character STREQUAL "^")
      set(refused "the start of a colour code, which the board would read instead of showing")
    elseif(NOT character MATCHES "^[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]$" AND
           NOT character STREQUAL "[" AND NOT character STREQUAL "]")
      string(CONCAT refused "'${character}', which no web address holds as it stands (the "
                            "package's home page, https:// and the address, could not hold it "
                            "either)")
    endif()
    if(refused)
      message(FATAL_ERROR "TAVOK_MAKER_ADDRESS \"${address}\" cannot stand in the credit line: "
                          "character ${place} (byte 0x${hex}) is ${refused}; give the address "
                          "as a web address is written, in letters, digits and "
                          "-._~:/?#[]@!$&'()*+,;=%")
    endif()
  endforeach()
endfunction()

# The address as a literal of octal escapes, each of three digits, so that none runs into the
# next character.
function(tavok_maker_address_literal address out)
  string(HEX "${address}" hex)
  string(LENGTH "${hex}" hex_length)
  set(literal "\"")
  set(at 0)
  while(at LESS hex_length)
    string(SUBSTRING "${hex}" ${at} 2 pair)
    math(EXPR byte "0x${pair}")
    math(EXPR high "${byte} / 64")
    math(EXPR middle "(${byte} / 8) % 8")
    math(EXPR low "${byte} % 8")
    string(APPEND literal "\\${high}${middle}${low}")
    math(EXPR at "${at} + 2")
  endwhile()
  string(APPEND literal "\"")
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

tavok_check_maker_address("${TAVOK_MAKER_ADDRESS}")
tavok_maker_address_literal("${TAVOK_MAKER_ADDRESS}" TAVOK_MAKER_ADDRESS_LITERAL)
