// JSON support for the document class's script engine, added to every engine when it
// starts. The engine's JScript has no JSON object of its own, so this supplies the writer
// and the reader, plus the member count that the class uses. Written for the old
// dialect (no Array.isArray, Object.keys or forEach). Everything is defined only where
// missing, so an engine with a JSON object of its own keeps its own.

// Counts what a for-in loop meets over o, inherited enumerable members included,
// starting from -2: every object inherits the two members added at the end of this
// script, so an object gives its member count and an array its length.
function get__count(o) {
  var n = -2;
  for (v in o) {
    n++;
  }
  return n;
}

if (typeof JSON == "undefined") {
  JSON = {};
}

(function () {
  var hasOwn = Object.prototype.hasOwnProperty;
  var toText = Object.prototype.toString;

  function twoDigits(n) {
    return n < 10 ? "0" + n : "" + n;
  }

  if (typeof Date.prototype.toJSON != "function") {
    Date.prototype.toJSON = function () {
      if (!isFinite(this.valueOf())) {
        return null;
      }
      return this.getUTCFullYear() + "-" + twoDigits(this.getUTCMonth() + 1) + "-" +
          twoDigits(this.getUTCDate()) + "T" + twoDigits(this.getUTCHours()) + ":" +
          twoDigits(this.getUTCMinutes()) + ":" + twoDigits(this.getUTCSeconds()) + "Z";
    };
    // Wrapped strings, numbers and booleans are written as their plain values.
    String.prototype.toJSON = Number.prototype.toJSON = Boolean.prototype.toJSON = function () {
      return this.valueOf();
    };
  }

  function isArray(value) {
    return toText.call(value) == "[object Array]";
  }

  // ---- writer ----

  // Characters that a JSON text must not carry as they are, or that some readers and
  // script engines take for line ends or drop silently.
  var needsEscape = /[\\\"\u0000-\u001f\u007f-\u009f\u00ad\u0600-\u0604\u070f\u17b4\u17b5\u200c-\u200f\u2028-\u202f\u2060-\u206f\ufeff\ufff0-\uffff]/g;
  var shortEscapes = {
    "\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r", "\"": "\\\"", "\\": "\\\\"
  };

  function hexEscape(c) {
    var digits = c.charCodeAt(0).toString(16);
    return "\\u" + "0000".substring(digits.length) + digits;
  }

  function escapeCharacter(c) {
    return hasOwn.call(shortEscapes, c) ? shortEscapes[c] : hexEscape(c);
  }

  function quote(text) {
    needsEscape.lastIndex = 0;
    return "\"" + text.replace(needsEscape, escapeCharacter) + "\"";
  }

  // Writes holder[key]; undefined when the value has no JSON form.
  function writeValue(key, holder, writer, indent) {
    var value = holder[key];
    if (value && typeof value == "object" && typeof value.toJSON == "function") {
      value = value.toJSON(key);
    }
    if (typeof writer.replacer == "function") {
      value = writer.replacer.call(holder, key, value);
    }
    switch (typeof value) {
      case "string":
        return quote(value);
      case "number":
        return isFinite(value) ? String(value) : "null";
      case "boolean":
        return String(value);
      case "object":
        if (value === null) {
          return "null";
        }
        return isArray(value) ? writeArray(value, writer, indent) : writeObject(value, writer, indent);
    }
    return undefined;
  }

  function joinParts(parts, open, close, writer, indent, inner) {
    if (parts.length == 0) {
      return open + close;
    }
    if (writer.gap == "") {
      return open + parts.join(",") + close;
    }
    return open + "\n" + inner + parts.join(",\n" + inner) + "\n" + indent + close;
  }

  function writeArray(value, writer, indent) {
    var inner = indent + writer.gap;
    var parts = [];
    for (var i = 0; i < value.length; i += 1) {
      var text = writeValue(String(i), value, writer, inner);
      parts.push(text === undefined ? "null" : text);
    }
    return joinParts(parts, "[", "]", writer, indent, inner);
  }

  function writeObject(value, writer, indent) {
    var inner = indent + writer.gap;
    var names = writer.names;
    var parts = [];
    var i, name, text;
    if (!names) {
      names = [];
      for (name in value) {
        if (hasOwn.call(value, name)) {
          names.push(name);
        }
      }
    }
    for (i = 0; i < names.length; i += 1) {
      name = names[i];
      text = writeValue(name, value, writer, inner);
      if (text !== undefined) {
        parts.push(quote(name) + (writer.gap == "" ? ":" : ": ") + text);
      }
    }
    return joinParts(parts, "{", "}", writer, indent, inner);
  }

  if (typeof JSON.stringify != "function") {
    JSON.stringify = function (value, replacer, space) {
      var writer = {gap: "", replacer: null, names: null};
      var i;
      if (typeof space == "number") {
        for (i = 0; i < space; i += 1) {
          writer.gap += " ";
        }
      } else if (typeof space == "string") {
        writer.gap = space;
      }
      if (typeof replacer == "function") {
        writer.replacer = replacer;
      } else if (replacer) {
        if (typeof replacer != "object" || typeof replacer.length != "number") {
          throw new Error("JSON.stringify");
        }
        writer.names = [];
        for (i = 0; i < replacer.length; i += 1) {
          if (typeof replacer[i] == "string" || typeof replacer[i] == "number") {
            writer.names.push(String(replacer[i]));
          }
        }
      }
      return writeValue("", {"": value}, writer, "");
    };
  }

  // ---- reader ----

  // Characters that the engine would take for line ends or drop inside a string literal.
  var unsafeForEngine = /[\u0000\u00ad\u0600-\u0604\u070f\u17b4\u17b5\u200c-\u200f\u2028-\u202f\u2060-\u206f\ufeff\ufff0-\uffff]/g;
  // The check works on a copy: escapes become "@" (used nowhere outside strings in
  // JSON), then strings, literals and numbers become "]", then opening brackets go.
  // Only structure characters may be left; anything else could be code.
  var jsonEscape = /\\(?:["\\\/bfnrt]|u[0-9a-fA-F]{4})/g;
  var jsonToken = /"[^"\\\n\r]*"|true|false|null|-?\d+(?:\.\d+)?(?:[eE][+\-]?\d+)?/g;
  var openBrackets = /(^|:|,)(?:\s*\[)+/g;
  var structureOnly = /^[\],:{}\s]*$/;

  function isJsonText(text) {
    jsonEscape.lastIndex = 0;
    jsonToken.lastIndex = 0;
    openBrackets.lastIndex = 0;
    var rest = text.replace(jsonEscape, "@").replace(jsonToken, "]").replace(openBrackets, "$1");
    return structureOnly.test(rest);
  }

  function revive(holder, key, reviver) {
    var value = holder[key];
    var name, revived;
    if (value && typeof value == "object") {
      for (name in value) {
        if (hasOwn.call(value, name)) {
          revived = revive(value, name, reviver);
          if (revived === undefined) {
            delete value[name];
          } else {
            value[name] = revived;
          }
        }
      }
    }
    return reviver.call(holder, key, value);
  }

  if (typeof JSON.parse != "function") {
    JSON.parse = function (text, reviver) {
      text = String(text);
      unsafeForEngine.lastIndex = 0;
      text = text.replace(unsafeForEngine, hexEscape);
      if (!isJsonText(text)) {
        throw new SyntaxError("JSON.parse");
      }
      // The check above leaves only JSON tokens, so this evaluates a literal and nothing else.
      var value = eval("(" + text + ")");
      return typeof reviver == "function" ? revive({"": value}, "", reviver) : value;
    };
  }
})();

// The older forms, available on every object. They are enumerable, so every for-in loop
// meets them; get__count and the class's member listing leave them out.
if (typeof Object.prototype.toJSONString != "function") {
  Object.prototype.toJSONString = function (filter) {
    return JSON.stringify(this, filter);
  };
  Object.prototype.parseJSON = function (filter) {
    return JSON.parse(this, filter);
  };
}
