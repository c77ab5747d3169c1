// Starting and stopping the GUI: the thread that calls InitGui becomes the GUI thread, whose event loop carries
// the message queue of the windows it creates.
#pragma once
#include "platform/win/windef.h"

namespace zs::win {
// Starts the toolkit and registers the standard window classes. Call once, from main, before any window.
void InitGui(int& argc, char** argv);
// Destroys what is left of the toolkit (windows must already be destroyed).
void ShutdownGui();
// Loads the toolkit's translations for a language (a no-op for English); false when none are installed.
bool LoadToolkitTranslations(LANGID lang);
bool IsGuiThread();
// Runs fn on the GUI thread while the caller waits (directly when already there).
void RunOnGuiThread(void (*fn)(void*), void* data);
}  // namespace zs::win
