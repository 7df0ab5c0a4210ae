# Clang for WebAssembly with WASI's C library, as Debian packages them:
# clang and lld, wasi-libc (headers and libraries under the compiler's own
# default paths for the wasm32-wasi target), libc++ and libc++abi for
# wasm32 and the compiler's builtins for wasm32.  No emscripten.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(RAYLATTICE_WASM_CLANG NAMES clang clang-14 REQUIRED)
find_program(RAYLATTICE_WASM_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${RAYLATTICE_WASM_CLANG})
set(CMAKE_CXX_COMPILER ${RAYLATTICE_WASM_CLANGXX})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Nothing of the build machine's own libraries or headers may be found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
