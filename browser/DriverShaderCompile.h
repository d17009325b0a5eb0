// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorlane {

// Mesa's software OpenGL driver (llvmpipe), what a machine without a GPU
// draws with, compiles each shader with LLVM on the thread that first draws
// with it: the window's first paint and the first page's frames wait for
// those compiles, on the window's thread. Most of their time is LLVM's
// optimisation passes, which buy nothing worth it for what this program
// draws (a handful of textured rectangles on a pane a few hundred pixels
// wide): the driver is asked to leave them out. Called before the
// application object, whose shared context loads the driver. Drivers for a
// GPU do not read the setting; a user who has set it keeps theirs, and what
// the program starts gets the user's environment, without it.
void CompileDriverShadersQuickly();

} // namespace quorlane
