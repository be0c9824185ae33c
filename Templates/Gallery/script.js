/* Gallery: starts the player and completes the label: the length once it is known, and one
   download link for each format the page offers. */
(function () {
  'use strict';

  var NAMES = { 'video/webm': 'WebM', 'video/mp4': 'MP4', 'video/ogg': 'Ogg' };

  function clock(seconds) {
    var whole = Math.round(seconds);
    var minutes = Math.floor(whole / 60);
    var rest = whole % 60;
    return minutes + ':' + (rest < 10 ? '0' : '') + rest;
  }

  function listDownloads(sources) {
    var nav = document.querySelector('.downloads');
    if (!nav || !sources.length) return;
    var list = nav.querySelector('ul');
    sources.forEach(function (source) {
      var item = document.createElement('li');
      var link = document.createElement('a');
      link.href = source.src;
      link.setAttribute('download', '');
      link.textContent = NAMES[source.type] || source.type;
      item.appendChild(link);
      list.appendChild(item);
    });
    nav.hidden = false;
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
    var video = document.querySelector('video.video-js') ||
        document.querySelector('.video-js video');
    if (!video) return;
    // The sources as the page lists them, before the player takes the video element over.
    var sources = Array.prototype.map.call(video.querySelectorAll('source'), function (source) {
      return { src: source.getAttribute('src'), type: source.getAttribute('type') };
    });
    listDownloads(sources);
    if (typeof window.videojs !== 'function') return;
    var title = document.getElementById('work-title');
    var length = document.querySelector('.facts .length');
    var player = makePlayer();
    if (!player) return;
    if (title) player.el().setAttribute('aria-label', 'Video player: ' + title.textContent);
    player.on('loadedmetadata', function () {
      var duration = player.duration();
      if (length && isFinite(duration) && duration > 0) {
        length.querySelector('dd').textContent = clock(duration);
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
