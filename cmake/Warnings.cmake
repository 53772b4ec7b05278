# Our code compiles without warnings under a strict set; third-party headers come
# in as SYSTEM includes and are not checked. Errors with g++ by default (the test
# command's trees); other compilers (the clang fuzz tree) only warn.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_qz_werror_default ON)
else()
  set(_qz_werror_default OFF)
endif()
option(QZ_WERROR "Treat compiler warnings as errors" ${_qz_werror_default})

add_compile_options(-Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor)
if(QZ_WERROR)
  add_compile_options(-Werror)
endif()
add_compile_definitions(MSGPACK_NO_BOOST ASIO_STANDALONE ASIO_NO_DEPRECATED)
