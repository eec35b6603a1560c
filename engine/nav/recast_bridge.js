// The browser's navigation backend: Recast/Detour as npm's @recast-navigation (core and
// generators, loaded by the page as globalThis.wsRecast before the game starts). The game calls
// in a handful of times per frame: one crowd update that also writes every agent's state into
// the game's memory in one pass. Meshes are numbered; 0 means none.
mergeInto(LibraryManager.library, {
  $wsNav: {
    meshes: {},
    // Gives a mesh its query and crowd and a number.
    adopt: function (navMesh, c) {
      var R = globalThis.wsRecast;
      var query = new R.core.NavMeshQuery(navMesh, { maxNodes: 2048 });
      var crowd = new R.core.Crowd(navMesh, { maxAgents: c[15], maxAgentRadius: c[14] });
      // Fewer velocity samples than the default keep many agents cheap (as on the desktop).
      var oa = crowd.raw.getObstacleAvoidanceParams(0);
      oa.velBias = 0.5;
      oa.adaptiveDivs = 5;
      oa.adaptiveRings = 2;
      oa.adaptiveDepth = 2;
      crowd.raw.setObstacleAvoidanceParams(0, oa);
      // Land agents keep to walkable polygons; swimmers (filter 1) may also cross water.
      crowd.getFilter(0).includeFlags = wsNav.WALK;
      crowd.getFilter(1).includeFlags = wsNav.WALK | wsNav.SWIM;
      if (!wsNav.filters) {
        // The same two for point queries, made once and kept for the page's life.
        wsNav.filters = [wsNav.WALK, wsNav.WALK | wsNav.SWIM].map(function (flags) {
          var f = new R.core.QueryFilter();
          f.includeFlags = flags;
          f.excludeFlags = 0;
          return f;
        });
      }
      var id = wsNav.next++;
      wsNav.meshes[id] = { navMesh: navMesh, query: query, crowd: crowd };
      return id;
    },
    next: 1,
    filters: null,
    // Polygon flags, as navmesh.h has them.
    WALK: 1,
    SWIM: 2,
    error: '',
    vec: function (ptr) {
      var i = ptr >> 2;
      return { x: HEAPF32[i], y: HEAPF32[i + 1], z: HEAPF32[i + 2] };
    },
    // The generator flags every polygon walkable; polygons whose centre lies under a water
    // surface (x0, z0, x1, z1, level per water) become swimmers' only. The desktop marks water
    // before it makes polygons, so its water edges are sharper; this is the fallback's way.
    flagWater: function (navMesh, w, count) {
      if (count === 0) return;
      for (var t = 0; t < navMesh.getMaxTiles(); ++t) {
        var tile = navMesh.getTile(t);
        var header = tile.header();
        if (!header) continue;
        var base = navMesh.getPolyRefBase(tile);
        for (var p = 0; p < header.polyCount(); ++p) {
          var poly = tile.polys(p);
          var n = poly.vertCount(), x = 0, y = 0, z = 0;
          for (var k = 0; k < n; ++k) {
            var v = poly.verts(k) * 3;
            x += tile.verts(v); y += tile.verts(v + 1); z += tile.verts(v + 2);
          }
          x /= n; y /= n; z /= n;
          for (var i = 0; i < count; ++i) {
            var o = i * 5;
            if (x >= w[o] && z >= w[o + 1] && x <= w[o + 2] && z <= w[o + 3] && y <= w[o + 4]) {
              navMesh.setPolyFlags(base | p, wsNav.SWIM);
              break;
            }
          }
        }
      }
    },
    agentParams: function (ptr) {
      var i = ptr >> 2;
      return {
        radius: HEAPF32[i], height: HEAPF32[i + 1], maxAcceleration: HEAPF32[i + 2], maxSpeed: HEAPF32[i + 3],
        collisionQueryRange: HEAPF32[i + 4], pathOptimizationRange: HEAPF32[i + 5], separationWeight: HEAPF32[i + 6],
        updateFlags: HEAPF32[i + 7], obstacleAvoidanceType: 0, queryFilterType: HEAPF32[i + 8],
      };
    },
  },

  ws_nav_available: function () {
    return globalThis.wsRecast ? 1 : 0;
  },

  // The last error as text in the game's memory (freed by the caller).
  ws_nav_error__deps: ['$wsNav', 'malloc'],
  ws_nav_error: function () {
    var n = lengthBytesUTF8(wsNav.error) + 1;
    var p = _malloc(n);
    stringToUTF8(wsNav.error, p, n);
    return p;
  },

  // config: cs, ch, walkableSlopeAngle, walkableHeight, walkableClimb, walkableRadius, maxEdgeLen,
  // maxSimplificationError, minRegionArea, mergeRegionArea, detailSampleDist,
  // detailSampleMaxError, tileSize, borderSize, maxAgentRadius, maxAgents.
  // Returns the mesh number, 0 when nothing is walkable, -1 on failure (see ws_nav_error).
  ws_nav_build__deps: ['$wsNav'],
  ws_nav_build: function (verts, vertCount, tris, triCount, waters, waterCount, cfg) {
    var R = globalThis.wsRecast;
    if (!R) {
      wsNav.error = 'the recast-navigation module did not load';
      return -1;
    }
    var c = HEAPF32.subarray(cfg >> 2, (cfg >> 2) + 16);
    var positions = HEAPF32.slice(verts >> 2, (verts >> 2) + vertCount * 3);
    var indices = HEAP32.slice(tris >> 2, (tris >> 2) + triCount * 3);
    var result;
    try {
      result = R.generators.generateTiledNavMesh(positions, indices, {
        cs: c[0], ch: c[1], walkableSlopeAngle: c[2], walkableHeight: c[3], walkableClimb: c[4],
        walkableRadius: c[5], maxEdgeLen: c[6], maxSimplificationError: c[7], minRegionArea: c[8],
        mergeRegionArea: c[9], maxVertsPerPoly: 6, detailSampleDist: c[10], detailSampleMaxError: c[11],
        tileSize: c[12], borderSize: c[13],
      });
    } catch (e) {
      wsNav.error = String(e);
      return -1;
    }
    if (!result.success) {
      wsNav.error = result.error || 'the mesh could not be built';
      return -1;
    }
    var navMesh = result.navMesh;
    if (R.core.getNavMeshPositionsAndIndices(navMesh)[1].length === 0) {
      navMesh.destroy();
      return 0;
    }
    wsNav.flagWater(navMesh, HEAPF32.slice(waters >> 2, (waters >> 2) + waterCount * 5), waterCount);
    return wsNav.adopt(navMesh, c);
  },

  // A mesh baked on the desktop (RecastDemo's tile-set file, as recast-navigation exports it);
  // config as for ws_nav_build. The mesh number, or -1 when the data is refused.
  ws_nav_import__deps: ['$wsNav'],
  ws_nav_import: function (data, size, cfg) {
    var R = globalThis.wsRecast;
    if (!R) {
      wsNav.error = 'the recast-navigation module did not load';
      return -1;
    }
    var navMesh;
    try {
      navMesh = R.core.importNavMesh(HEAPU8.slice(data, data + size)).navMesh;
    } catch (e) {
      wsNav.error = String(e);
      return -1;
    }
    if (!navMesh) {
      wsNav.error = 'recast-navigation refused the baked mesh';
      return -1;
    }
    return wsNav.adopt(navMesh, HEAPF32.subarray(cfg >> 2, (cfg >> 2) + 16));
  },

  ws_nav_free__deps: ['$wsNav'],
  ws_nav_free: function (id) {
    var m = wsNav.meshes[id];
    if (!m) return;
    m.crowd.destroy();
    m.query.destroy();
    m.navMesh.destroy();
    delete wsNav.meshes[id];
  },

  // The polygon nearest `point` within `half` extents: its reference (0 when none) and the
  // nearest point on it in `out`.
  ws_nav_nearest__deps: ['$wsNav'],
  ws_nav_nearest: function (id, point, half, swims, out) {
    var m = wsNav.meshes[id];
    if (!m) return 0;
    var r = m.query.findNearestPoly(wsNav.vec(point), { halfExtents: wsNav.vec(half), filter: wsNav.filters[swims ? 1 : 0] });
    if (!r.success || !r.nearestRef) return 0;
    var o = out >> 2;
    HEAPF32[o] = r.nearestPoint.x;
    HEAPF32[o + 1] = r.nearestPoint.y;
    HEAPF32[o + 2] = r.nearestPoint.z;
    return r.nearestRef | 0;
  },

  // params: radius, height, maxAcceleration, maxSpeed, collisionQueryRange,
  // pathOptimizationRange, separationWeight, updateFlags, queryFilterType. The crowd index, or
  // -1 when full.
  ws_nav_add_agent__deps: ['$wsNav'],
  ws_nav_add_agent: function (id, pos, params) {
    var m = wsNav.meshes[id];
    if (!m) return -1;
    var agent = m.crowd.addAgent(wsNav.vec(pos), wsNav.agentParams(params));
    return agent ? agent.agentIndex : -1;
  },

  ws_nav_remove_agent__deps: ['$wsNav'],
  ws_nav_remove_agent: function (id, index) {
    var m = wsNav.meshes[id];
    if (m) m.crowd.removeAgent(index);
  },

  ws_nav_set_params__deps: ['$wsNav'],
  ws_nav_set_params: function (id, index, params) {
    var m = wsNav.meshes[id];
    var agent = m && m.crowd.getAgent(index);
    if (agent) agent.updateParameters(wsNav.agentParams(params));
  },

  ws_nav_request_target__deps: ['$wsNav'],
  ws_nav_request_target: function (id, index, ref, pos) {
    var m = wsNav.meshes[id];
    if (!m) return 0;
    var p = wsNav.vec(pos);
    return m.crowd.raw.requestMoveTarget(index, ref >>> 0, [p.x, p.y, p.z]) ? 1 : 0;
  },

  ws_nav_reset_target__deps: ['$wsNav'],
  ws_nav_reset_target: function (id, index) {
    var m = wsNav.meshes[id];
    if (m) m.crowd.raw.resetMoveTarget(index);
  },

  // One crowd step, then per listed agent 10 floats: position, velocity, agent state, target
  // state, the distance along its corners, and 1 when the path's end is among them.
  ws_nav_update__deps: ['$wsNav'],
  ws_nav_update: function (id, dt, indices, count, out) {
    var m = wsNav.meshes[id];
    if (!m) return;
    var crowd = m.crowd.raw;
    crowd.update(dt, undefined);
    var o = out >> 2;
    for (var k = 0; k < count; ++k, o += 10) {
      var ag = crowd.getAgent(HEAP32[(indices >> 2) + k]);
      var px = ag.get_npos(0), py = ag.get_npos(1), pz = ag.get_npos(2);
      HEAPF32[o] = px;
      HEAPF32[o + 1] = py;
      HEAPF32[o + 2] = pz;
      HEAPF32[o + 3] = ag.get_vel(0);
      HEAPF32[o + 4] = ag.get_vel(1);
      HEAPF32[o + 5] = ag.get_vel(2);
      HEAPF32[o + 6] = ag.get_state();
      HEAPF32[o + 7] = ag.get_targetState();
      var n = ag.get_ncorners();
      var d = 0, end = 1;
      if (n === 0) {
        // The corridor's end is not exposed; the requested target is where it leads.
        var tx = ag.get_targetPos(0), ty = ag.get_targetPos(1), tz = ag.get_targetPos(2);
        d = Math.hypot(tx - px, ty - py, tz - pz);
      } else {
        var lx = px, ly = py, lz = pz;
        for (var i = 0; i < n; ++i) {
          var cx = ag.get_cornerVerts(i * 3), cy = ag.get_cornerVerts(i * 3 + 1), cz = ag.get_cornerVerts(i * 3 + 2);
          d += Math.hypot(cx - lx, cy - ly, cz - lz);
          lx = cx; ly = cy; lz = cz;
        }
        end = (ag.get_cornerFlags(n - 1) & 2) !== 0 ? 1 : 0;  // DT_STRAIGHTPATH_END
      }
      HEAPF32[o + 8] = d;
      HEAPF32[o + 9] = end;
    }
  },

  // The whole straight-path distance from the agent to its target (when the corners do not reach
  // the end); -1 when no path is found.
  ws_nav_path_distance__deps: ['$wsNav'],
  ws_nav_path_distance: function (id, index) {
    var m = wsNav.meshes[id];
    var agent = m && m.crowd.getAgent(index);
    if (!agent) return -1;
    var from = agent.position();
    var r = m.query.computePath(from, agent.target(), {
      maxPathPolys: 256, maxStraightPathPoints: 256, filter: wsNav.filters[agent.queryFilterType ? 1 : 0],
    });
    if (!r.success || r.path.length === 0) return -1;
    var d = 0, last = from;
    for (var i = 0; i < r.path.length; ++i) {
      d += Math.hypot(r.path[i].x - last.x, r.path[i].y - last.y, r.path[i].z - last.z);
      last = r.path[i];
    }
    return d;
  },
});
