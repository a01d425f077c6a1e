namespace hl::genB {}
