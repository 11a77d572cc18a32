#pragma once
// The walks that put a window into the current language: the window's caption, then
// every component whose object name carries a dictionary key after "__" (captions,
// hints, menu titles, list and radio-group items, status-bar texts), then the window's
// AfterTranslate. Windows that compose texts in code implement TTranslateEvents.
//
// A widget marked as a frame (SetFrame) is walked with its own name as owner, as a
// reusable part of several windows is.
#include <string>

class QObject;
class QWidget;

namespace kivo {

class TTranslater;

// Translates one window with the data module's service (nothing without one).
void TranslateForm(QWidget* window);
// Translates the components of a frame, with paths "frame.component".
void TranslateFrame(QWidget* frame);
// Translates one component's texts under its key.
void TranslateControl(QObject* component, const std::string& key);
// Every open window, in the order the application lists them; ends with each window's AfterTranslate.
void TranslateAll();

// Marks a widget as a frame of the walks.
void SetFrame(QWidget* widget);

} // namespace kivo
