/* Plain: starts the player, fitted to its frame, with keyboard control. */
(function () {
  'use strict';

  function start() {
    var video = document.querySelector('video.video-js');
    if (!video || typeof window.videojs !== 'function') return;
    var title = document.querySelector('.title');
    var player = window.videojs(video, {
      fluid: true,
      userActions: { hotkeys: true }
    });
    if (title) player.el().setAttribute('aria-label', 'Video player: ' + title.textContent);
  }

  // The player must be made before video.js sets up every video with a data-setup of its own,
  // so this runs at once when the page has the video already (the script stands after it).
  if (document.querySelector('video.video-js')) {
    start();
  } else {
    document.addEventListener('DOMContentLoaded', start);
  }
})();
