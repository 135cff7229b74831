#!/usr/bin/env bash
# Sourced by the scripts that run Node.js: says which one runs, and stops with
# a clear message when it is older than 18 (Debian 12's own Node.js is 18).
node_version="$(node --version 2>/dev/null || true)"
node_major="${node_version#v}"
node_major="${node_major%%.*}"
if [[ -z "$node_version" || ! "$node_major" =~ ^[0-9]+$ || "$node_major" -lt 18 ]]; then
  echo "Node.js ${node_version:-(missing)} is too old: the front end and its tests need Node.js 18 or newer." >&2
  echo "On Debian 12: apt-get install nodejs npm" >&2
  exit 1
fi
echo "Node.js $node_version ($(command -v node))"
