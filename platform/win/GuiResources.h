#pragma once
// How many GDI and USER objects the calling process holds, for the memory benchmark's leak
// figures. On Windows the system answers (GetGuiResources). Under Wine that call answers 0, so the
// process's objects are found by walking the handle tables instead (see GuiResources.cpp for what
// the walk counts).

#include <cstdint>

namespace n640 {

// The name of the window message the driver's main window answers with its process's counts:
// wParam 0 asks for the GDI objects, 1 for the USER objects.
inline constexpr wchar_t kGuiResourceCountMessage[] = L"N640.GuiResourceCount";

// A window's answer to that message: true when message is it, with the count asked for in answer.
bool AnswerGuiResourceQuery(unsigned message, std::uintptr_t which, std::intptr_t& answer);

unsigned CountGdiObjects();
unsigned CountUserObjects();

// The walks behind the two counts, used when the system does not answer.
unsigned WalkGdiObjects();
unsigned WalkUserObjects();

} // namespace n640
