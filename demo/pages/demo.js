// What both demo pages share: console reporting and the demo profile in the preferences file.
var demo = {
  say: function (text) {
    console.log("demo: " + text);
  },

  printLog: function (entries) {
    for (var i = 0; i < entries.length; ++i) {
      var entry = entries[i];
      if (entry[1] === "game") console.log("demo: game " + entry[2] + ": " + entry[4]);
    }
  },

  describeProgress: function (progress) {
    var percent = isFinite(progress.percent) ? Math.round(progress.percent * 100) : 0;
    return progress.status + " " + percent + "% (" + progress.currentBytes + " of " +
           progress.totalBytes + " bytes) " + progress.currentFilename;
  },

  describeError: function (error) {
    var text = error.error;
    if (error.displayName) text += " (" + error.displayName + ")";
    if (error.file) text += " " + error.file.path;
    if (error.url) text += " from " + error.url;
    if (error.details) text += ": " + error.details.replace(/\n/g, " ");
    return text;
  },

  savePreferences: function (profile, state) {
    profile.state = state;
    TSLauncher.writePreferences(JSON.stringify({demo: profile}));
  }
};
