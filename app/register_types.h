#pragma once
// Makes the program's value types known to Qt's meta-type system under the names that queued
// connections and stored settings values use, and installs the frequency editors in the shared
// item-editor factory. Runs once at the start of the main function, after
// Radio::register_types() and before the application object exists.
void register_types();
