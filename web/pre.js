// Runs inside the game's module before main: the saved data folder /data lives in IndexedDB.
// It is read back before the game starts and written back after every save (the preferences
// store replaces its file by a rename, so each save is one rename into /data).
Module.preRun = Module.preRun || [];
// A driver `get` query on the running game ("position Hunter"), for browser tests.
Module.query = function (text) {
  stringToUTF8(String(text), _ws_query_text(), 1024);
  return UTF8ToString(_ws_query());
};
Module.preRun.push(function () {
  // A driver script the page fetched for ?script=.
  if (Module.scriptText != null) FS.writeFile('/tmp/page.script', Module.scriptText);
});
Module.preRun.push(function () {
  var folder = '/data';
  var note = '';
  var syncing = false, again = false;
  Module.savesSynced = 0;
  Module.savesPending = 0;

  function persist() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    var pending = Module.savesPending;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('wildscope: the saved data could not be written to the browser store: ' + err);
      else Module.savesSynced = pending;
      if (again) {
        again = false;
        persist();
      }
    });
  }

  function clearFolder(path) {
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var full = path + '/' + name;
      if (FS.isDir(FS.stat(full).mode)) {
        clearFolder(full);
        FS.rmdir(full);
      } else {
        FS.unlink(full);
      }
    });
  }

  // Every save ends in a rename into the folder; a removed file (a wipe) is written back too.
  function watch() {
    var inFolder = function (path) { return String(path).indexOf(folder + '/') === 0; };
    var rename = FS.rename, unlink = FS.unlink;
    FS.rename = function (from, to) {
      rename(from, to);
      if (inFolder(to)) {
        Module.savesPending++;
        persist();
      }
    };
    FS.unlink = function (path) {
      unlink(path);
      if (inFolder(path)) persist();
    };
  }

  // A record without its time stamp is left out of IDBFS's index: its file would not load and
  // the next save would replace it unseen. It gets the time of this start, so it reads like the
  // others, and one line says so.
  function repairStore(done) {
    var open;
    try {
      open = indexedDB.open(folder);
    } catch (e) {
      done();
      return;
    }
    open.onerror = function () { done(); };
    open.onsuccess = function () {
      var db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        done();
        return;
      }
      var repaired = [];
      var tx = db.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').openCursor().onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return;
        var record = cursor.value;
        if (record && typeof record === 'object' && !(record.timestamp instanceof Date)) {
          record.timestamp = new Date();
          if (typeof record.mode !== 'number') record.mode = record.contents ? 33206 : 16895;  // a file 0666, a folder 0777
          cursor.update(record);
          repaired.push(String(cursor.key));
        }
        cursor.continue();
      };
      tx.oncomplete = function () {
        db.close();
        if (repaired.length) note = 'saved data: ' + repaired.join(', ') + ' had no time stamp in the browser store; read with the time of this start';
        done();
      };
      tx.onerror = tx.onabort = function () {
        db.close();
        done();
      };
    };
  }

  FS.mkdir(folder);
  try {
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    arguments_.push('--note', 'saved data: the browser offers no IndexedDB (' + e + '); progress lasts until the page closes');
    return;
  }
  addRunDependency('saved-data');
  repairStore(function () {
    FS.syncfs(true, function (err) {
      if (err) {
        // A store that cannot be read whole is not trusted in part: start from the defaults.
        try { clearFolder(folder); } catch (e) { }
        note = 'saved data: the browser store could not be read (' + err + '); starting from the defaults';
      }
      if (note) arguments_.push('--note', note);
      watch();
      removeRunDependency('saved-data');
    });
  });
});
