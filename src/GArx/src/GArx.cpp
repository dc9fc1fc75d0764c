// arxbridge: the keyboard-panel extension library. Its GArx_* exports are
// added with the panel bridge.
