// The entry point of the OpenGL test tool.

#include "Application.h"

wxIMPLEMENT_APP(vosk::kren::Application);
