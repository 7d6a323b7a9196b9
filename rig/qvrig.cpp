// Rig control library.
