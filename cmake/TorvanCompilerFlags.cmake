# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler flags, by compiler, in one place. Results must be bit-identical on
# every machine: no contraction of a multiply and an add into one FMA, no fast
# math, whichever compiler builds them.
if(MSVC)
  add_compile_options(/W4 /fp:precise /permissive- /utf-8 /Zc:__cplusplus)
  # The standard library's own "unsafe" warnings name portable C functions.
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS NOMINMAX WIN32_LEAN_AND_MEAN)
  if(TORVAN_SANITIZE)
    add_compile_options(/fsanitize=address)
  endif()
else()
  add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
  if(TORVAN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
if(MINGW)
  # Programs that run anywhere (and under wine) without the compiler's DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
