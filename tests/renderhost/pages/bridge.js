// Helpers of the bridge's test pages: values in a compact text, and markers that reach the
// test as "write_preferences" requests, in order with every other request of the page.
function describe(value, depth) {
  depth = depth || 0;
  if (depth > 100) return "...";
  if (value === undefined) return "undefined";
  if (value === null) return "null";
  var kind = typeof value;
  if (kind === "number" || kind === "boolean") return String(value);
  if (kind === "string") return JSON.stringify(value);
  if (kind === "function") return "function";
  if (Array.isArray(value)) {
    return "[" + value.map(function(item) { return describe(item, depth + 1); }).join(",") + "]";
  }
  return "{" + Object.keys(value).map(function(key) {
    return key + ":" + describe(value[key], depth + 1);
  }).join(",") + "}";
}

function mark(text) { TSLauncher.writePreferences(text); }

// Runs one case between two markers, with what it returned or threw.
function run(label, call) {
  mark("case " + label);
  var outcome;
  try {
    outcome = "returned " + describe(call());
  } catch (error) {
    outcome = "threw " + error.message;
  }
  mark("result " + label + " " + outcome);
}

// A page function that reports its arguments under |name|.
function reporter(name) {
  return function() {
    mark(name + " " + describe(Array.prototype.slice.call(arguments)));
  };
}
