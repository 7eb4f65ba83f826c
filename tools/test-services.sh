#!/bin/sh
# Starts what the tests need beside Wine itself. Nothing yet.
exit 0
