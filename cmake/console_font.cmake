# The console font the glyph atlas of the PC's screen is made from: Debian's
# console-setup-linux carries it (the VGA font by Dmitry Bolkhovityanov, under
# an MIT-style licence). Without it the programs still build; the screenshots
# and the web edition, which draw the screen in pixels, do not, and say so.
find_file(LITPACK_CONSOLE_FONT Uni2-VGA16.psf.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH
          DOC "The 8x16 PSF console font (gzipped) the glyph atlas is made from")
if(LITPACK_CONSOLE_FONT)
  set(LITPACK_GLYPH_ATLAS ON)
else()
  set(LITPACK_GLYPH_ATLAS OFF)
endif()
