/* Cinema: starts the player, dims the room's glow while the film runs and shows its length. */
(function () {
  'use strict';

  function clock(seconds) {
    var whole = Math.round(seconds);
    var minutes = Math.floor(whole / 60);
    var rest = whole % 60;
    return minutes + ':' + (rest < 10 ? '0' : '') + rest;
  }

  function start() {
    var video = document.querySelector('video.video-js');
    if (!video || typeof window.videojs !== 'function') return;
    var title = document.getElementById('feature-title');
    var length = document.querySelector('.length');
    var player = window.videojs(video, {
      fluid: true,
      userActions: { hotkeys: true }
    });
    if (title) player.el().setAttribute('aria-label', 'Video player: ' + title.textContent);
    player.on('play', function () { document.body.classList.add('is-playing'); });
    player.on(['pause', 'ended'], function () { document.body.classList.remove('is-playing'); });
    player.on('loadedmetadata', function () {
      var duration = player.duration();
      if (length && isFinite(duration) && duration > 0) {
        length.textContent = clock(duration);
        length.hidden = false;
      }
    });
  }

  // The player must be made before video.js sets up every video with a data-setup of its own,
  // so this runs at once when the page has the video already (the script stands after it).
  if (document.querySelector('video.video-js')) {
    start();
  } else {
    document.addEventListener('DOMContentLoaded', start);
  }
})();
