// SDL's Web Audio driver calls these runtime helpers from its inline JavaScript, which the linker does not look
// into; main() calls this empty function so that they come along.
mergeInto(LibraryManager.library, {
  pentavo_keep_sdl_audio_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  pentavo_keep_sdl_audio_helpers: function () {},
});
