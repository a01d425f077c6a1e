namespace hl {}
