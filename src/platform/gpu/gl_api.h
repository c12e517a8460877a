#pragma once

// The one place that pulls in EGL and the GL 4.5 core entry points; only this folder includes it.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
