namespace hl::res {}
