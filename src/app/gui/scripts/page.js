// What the program runs on its own pages, in a world of its own: the pages carry no script. Every
// entry first checks that it runs on the page it was meant for.
var tansyPage = {
  // Runs on the first screenful's page, whose last table holds its rows. The first k groups come
  // at once; each other group gets a placeholder of its rows' height at that table's mean row
  // height, so the scroll bar is about right from the start, and is built when it comes near the
  // view. b: where each group begins in the rows' text (one more for the end); n: its rows.
  place: function (href, b, n, k, first) {
    if (location.href !== href) return false;
    var t = document.getElementsByTagName('table');
    if (!t.length) return false;
    var f = t[t.length - 1], p = f.parentNode, h = f.rows.length ? f.offsetHeight / f.rows.length : 24;
    var T = {rows: null, b: b, ph: [], want: [], left: 0};
    window.tansy = T;
    T.fill = function (i) {
      var d = T.ph[i];
      if (!d) return;
      if (T.rows === null) { T.want.push(i); return; }
      T.ph[i] = null;
      T.o.unobserve(d);
      d.insertAdjacentHTML('beforebegin', T.rows.substring(T.b[i], T.b[i + 1]));
      d.remove();
      if (--T.left === 0) T.o.disconnect();
    };
    T.all = function () {
      for (var i = 0; i < T.ph.length; i++) T.fill(i);
      return T.left === 0;
    };
    T.ready = function (r, from) {
      T.rows = r;
      T.from = from;
      var w = T.want;
      T.want = [];
      for (var i = 0; i < w.length; i++) T.fill(w[i]);
    };
    T.o = new IntersectionObserver(function (e) {
      for (var j = 0; j < e.length; j++)
        if (e[j].isIntersecting) T.fill(e[j].target.tansyGroup);
    }, {rootMargin: '100% 0px'});
    p.insertAdjacentHTML('beforeend', first);
    for (var i = k; i < n.length; i++) {
      var d = document.createElement('div');
      d.style.height = Math.max(1, Math.round(n[i] * h)) + 'px';
      d.tansyGroup = i;
      p.appendChild(d);
      T.ph[i] = d;
      T.left++;
      T.o.observe(d);
    }
    if (!T.left) T.o.disconnect();
    return true;
  },

  // The rows' text from the file beside the page, once the first group has been painted;
  // 'unread' when the browser cannot read it whole (the text then comes as a string).
  read: function (href, url, length) {
    if (location.href !== href) return false;
    var T = window.tansy;
    if (!T) return false;
    var r = null;
    try {
      var x = new XMLHttpRequest();
      x.open('GET', url, false);
      x.overrideMimeType('text/plain; charset=utf-8');
      x.send();
      if (x.responseText.length === length) r = x.responseText;
    } catch (e) {}
    if (r === null) return 'unread';
    T.ready(r, 'file');
    return true;
  },

  text: function (href, rows) {
    if (location.href !== href) return false;
    var T = window.tansy;
    if (!T) return false;
    T.ready(rows, 'text');
    return true;
  },

  // Builds every row group still waiting; false when some could not be.
  all: function () {
    return window.tansy ? window.tansy.all() : true;
  },

  // The named form's elements as two flat lists, names and states: one value each, however many
  // boxes. Null without such a form, or while a row group is not built (its boxes would read as
  // unticked).
  form: function (name) {
    if (!tansyPage.all()) return null;
    var f = document.forms[name];
    if (!f) return null;
    var e = f.elements, n = e.length, names = new Array(n), checked = new Array(n);
    for (var i = 0; i < n; i++) {
      var x = e[i];
      names[i] = String(x.name || '');
      checked[i] = x.checked === true;
    }
    return [names, checked];
  }
};
