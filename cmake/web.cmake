# The browser build (emcmake, emscripten): GLUT is emscripten's JavaScript
# library over the page's canvas; GL 1.1 and GLU are the project's own layer
# over WebGL (web/gl_web.cpp), which every web program links through the GL
# target. There is nothing to find.
# Link-time optimisation, so that the layer's vertex and colour calls are
# inlined into the program's loops: the frame makes 786,432 of them. WebAssembly
# has no fused multiply-add, so -ffp-contract=off still holds.
add_compile_options(-flto)
add_link_options(-flto)
add_library(verdalo_webgl STATIC ${PROJECT_SOURCE_DIR}/web/gl_web.cpp)
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
add_library(OpenGL::GLU INTERFACE IMPORTED GLOBAL)
add_library(GLUT::GLUT INTERFACE IMPORTED GLOBAL)
# The layer's batch holds the whole mesh and a tree on every cell (22 MB),
# and the colour each of its points was made from (9 MB), beside the world's
# grids.
target_link_libraries(OpenGL::GL INTERFACE verdalo_webgl)
target_link_options(OpenGL::GL INTERFACE "SHELL:-s INITIAL_MEMORY=67108864")
set(VERDALO_GL_MISSING)

# Debian's emcc optimises its JavaScript with Debian's own acorn, and runs
# the closure compiler that tools/setup/install-web-deps.sh puts in web/node_modules
# (emcc 3.1.6 speaks to that release, not to today's).
find_program(VERDALO_CLOSURE google-closure-compiler PATHS ${PROJECT_SOURCE_DIR}/web/node_modules/.bin NO_DEFAULT_PATH)
if(NOT VERDALO_CLOSURE)
  message(FATAL_ERROR "no closure compiler in web/node_modules: run tools/setup/install-web-deps.sh")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "EM_CLOSURE_COMPILER=${VERDALO_CLOSURE}")
if(EXISTS /usr/share/nodejs/acorn)
  list(APPEND CMAKE_CXX_LINKER_LAUNCHER NODE_PATH=/usr/share/nodejs)
endif()

# node runs the tests; node 20 needs its own fetch kept out of the emitted
# loader's way.
find_program(VERDALO_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VERDALO_NODE} --no-experimental-fetch)

# The two tree images as the page's working directory holds them. Quoted for
# emcc: a source folder may hold spaces.
function(verdalo_preload_trees target)
  foreach(image tree1.tga tree2.tga)
    target_link_options(${target} PRIVATE "SHELL:--preload-file \"${PROJECT_SOURCE_DIR}/assets/${image}@/${image}\"")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/assets/${image})
  endforeach()
endfunction()
