#pragma once
// The program's one item-editor factory, created on first use and never destroyed. The type
// registration at start-up installs the frequency editors in it (64-bit unsigned cells open a
// FrequencyLineEdit, signed ones a FrequencyDeltaLineEdit); delegates of the settings tables
// use it.
class QItemEditorFactory;

QItemEditorFactory *item_editor_factory();
