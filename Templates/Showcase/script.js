/* Showcase: starts the player; an advertisement without a link is shown as a plain picture. */
(function () {
  'use strict';

  function start() {
    var link = document.querySelector('.sponsor-link');
    if (link && !link.getAttribute('href')) {
      link.removeAttribute('href');
      link.removeAttribute('target');
    }
    var video = document.querySelector('video.video-js');
    if (!video || typeof window.videojs !== 'function') return;
    var title = document.querySelector('.headline');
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
