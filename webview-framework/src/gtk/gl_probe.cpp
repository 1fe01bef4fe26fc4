/*
 * Finds out the name of the GL renderer without opening a window: it opens an EGL display, makes a
 * small OpenGL ES 2 context with no surface, reads the name and takes everything down again. A
 * step that fails leads to an empty result, not an error.
 */
#include "gl_probe.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace wvf {
namespace {

// Without a display this asks for client extensions, which can be known before one is opened.
bool client_has(const char* extension) { return epoxy_has_egl_extension(EGL_NO_DISPLAY, extension); }

EGLDisplay open_display() {
  if (!client_has("EGL_EXT_platform_base")) return EGL_NO_DISPLAY;
  if (client_has("EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // If this fails, the first EGL device is tried next.
    if (d != EGL_NO_DISPLAY) return d;
  }
  if (client_has("EGL_EXT_platform_device") && client_has("EGL_EXT_device_enumeration")) {
    EGLDeviceEXT device = nullptr;
    EGLint count = 0;
    if (eglQueryDevicesEXT(1, &device, &count) && count > 0)
      return eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  }
  return EGL_NO_DISPLAY;
}

}  // namespace

std::optional<std::string> probe_gl_renderer() {
  if (!epoxy_has_egl()) return std::nullopt;
  EGLDisplay display = open_display();
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return std::nullopt;
  std::optional<std::string> renderer;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  EGLint configs = 0;
  // Surface type 0 lifts the default demand for window support, as nothing is drawn.
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  const bool configless = epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") ||
                          epoxy_has_egl_extension(display, "EGL_MESA_configless_context");
  if (epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") && eglBindAPI(EGL_OPENGL_ES_API) &&
      (configless || (eglChooseConfig(display, wanted, &config, 1, &configs) && configs > 0))) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context != EGL_NO_CONTEXT) {
      if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // Copied into a string while the context still exists.
        if (const GLubyte* text = glGetString(GL_RENDERER)) renderer = reinterpret_cast<const char*>(text);
        // A context that is still current would not be destroyed at once.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

}  // namespace wvf
