// Validates .glb files with the Khronos glTF validator and prints each one's
// summary as one JSON line: {"errors": N, "warnings": N, "infos": N, "hints": N,
// "messages": [...]}. Exits 0 when no file has errors, 1 when one has
// errors, 2 when one cannot be read or validated.
'use strict';

const fs = require('fs');
const validator = require('gltf-validator');

async function validateFile(file) {
    let bytes;
    try {
        bytes = new Uint8Array(fs.readFileSync(file));
    } catch (failure) {
        console.error(`cannot read ${file}: ${failure.message}`);
        return 2;
    }
    const report = await validator.validateBytes(bytes, { maxIssues: 100 });
    const issues = report.issues;
    console.log(JSON.stringify({
        errors: issues.numErrors,
        warnings: issues.numWarnings,
        infos: issues.numInfos,
        hints: issues.numHints,
        generator: report.info ? report.info.generator : undefined,
        messages: issues.messages.map((m) => `${m.severity}:${m.code}:${m.pointer || ''}:${m.message}`),
    }));
    return issues.numErrors === 0 ? 0 : 1;
}

async function main() {
    const files = process.argv.slice(2);
    if (files.length === 0) {
        console.error('usage: node validate.js FILE.glb...');
        return 2;
    }
    let worst = 0;
    for (const file of files) {
        worst = Math.max(worst, await validateFile(file));
    }
    return worst;
}

main().then((code) => process.exit(code), (failure) => {
    console.error(`validation failed: ${failure && failure.message ? failure.message : failure}`);
    process.exit(2);
});
