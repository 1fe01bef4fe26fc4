#pragma once
// The GL renderer of this display system, learnt from a throw-away EGL context
// (Mesa's surfaceless platform, else the first EGL device). Loads the GL
// driver into the process, so it is asked only when a GPU render node exists.
#include <optional>
#include <string>

namespace wvf {

// GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; nullopt when no EGL
// context can be made.
std::optional<std::string> probe_gl_renderer();

}  // namespace wvf
