/* Cinema: starts the player, dims the room's glow while the film runs and shows its length. */
(function () {
  'use strict';

  function clock(seconds) {
    var whole = Math.round(seconds);
    var minutes = Math.floor(whole / 60);
    var rest = whole % 60;
    return minutes + ':' + (rest < 10 ? '0' : '') + rest;
  }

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
    var title = document.getElementById('feature-title');
    var length = document.querySelector('.length');
    var player = makePlayer();
    if (!player) return;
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

  // Runs at once when the page has the video already (the script stands after it), so that
  // the player is usually made here before video.js makes one of its own.
  if (document.querySelector('.video-js')) {
    start();
  } else {
    document.addEventListener('DOMContentLoaded', start);
  }
})();
