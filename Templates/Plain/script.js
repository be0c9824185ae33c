/* Plain: starts the player, fitted to its frame, with keyboard control. */
(function () {
  'use strict';

  // The page's player. video.js also sets up every video with a data-setup of its own, on a
  // timer that can run before this script has loaded; the player it made then is used, fitted
  // to its frame the same way.
  function makePlayer() {
    var video = document.querySelector('video.video-js');
    if (video) {
      return window.videojs(video, {
        fluid: true,
        userActions: { hotkeys: true }
      });
    }
    var made = document.querySelector('.video-js');
    var player = made ? window.videojs.getPlayer(made) : null;
    if (player) player.fluid(true);
    return player;
  }

  function start() {
    if (typeof window.videojs !== 'function') return;
    var title = document.querySelector('.title');
    var player = makePlayer();
    if (!player) return;
    if (title) player.el().setAttribute('aria-label', 'Video player: ' + title.textContent);
  }

  // Runs at once when the page has the video already (the script stands after it), so that
  // the player is usually made here before video.js makes one of its own.
  if (document.querySelector('.video-js')) {
    start();
  } else {
    document.addEventListener('DOMContentLoaded', start);
  }
})();
